#!/usr/bin/env node
// Writes the fixtures of the indicator tests: a deterministic series of daily bars (data/bars.csv) and
// the values that well-known indicator libraries give on it (data/reference.csv), so that the C++ tests
// compare against an independent reference without needing Node.
//
// The libraries are TA-Lib and Tulip Indicators (npm packages talib and tulind, native C cores):
//   mkdir -p /tmp/indref && cd /tmp/indref && npm init -y && npm install talib tulind
//   (on npm 11: npm install-scripts approve talib tulind && npm rebuild talib tulind)
//   NODE_PATH=/tmp/indref/node_modules node tests/views/kline/make_fixtures.js
//
// Only indicators that equal a standard definition are referenced, each from the first bar where it
// does; the indicators whose seeds or rules are our own are tested against worked examples instead.

const fs = require('fs');
const path = require('path');
const talib = require('talib');
const tulind = require('tulind');

const BARS = 400;

// A reproducible random walk in whole cents. Consecutive closes differ by 0 or by at least 2 cents, so
// that the OBV rule "a move of a cent or less is no move" agrees with the textbook's sign of the move.
let seed = 20261214;
function random() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
}
function randomInt(lo, hi) {
    return lo + Math.floor(random() * (hi - lo + 1));
}

const bars = [];
let close = 1200;
for (let k = 0; k < BARS; ++k) {
    const open = Math.max(200, close + randomInt(-5, 5));
    close = Math.max(200, close + 2 * randomInt(-15, 15));
    const high = Math.max(open, close) + randomInt(0, 14);
    const low = Math.min(open, close) - randomInt(0, 14);
    const volume = randomInt(1000, 50000);  // running totals stay below 2^24: exact in single precision
    bars.push({open, high, low, close, volume});
}
const cents = (v) => (v / 100).toFixed(2);
const O = bars.map((b) => b.open / 100), H = bars.map((b) => b.high / 100);
const L = bars.map((b) => b.low / 100), C = bars.map((b) => b.close / 100);
const V = bars.map((b) => b.volume);

// A library result placed at its bars: full-length array with null before the first value.
function talibRun(name, inputs, options, output) {
    const r = talib.execute(Object.assign({name, startIdx: 0, endIdx: BARS - 1}, inputs, options));
    if (r.error) {
        throw new Error(name + ': ' + r.error);
    }
    const out = new Array(BARS).fill(null);
    r.result[output].forEach((v, i) => (out[r.begIndex + i] = v));
    return out;
}
function tulindRun(name, inputs, options, output) {
    let out;
    tulind.indicators[name].indicator(inputs, options, (err, res) => {
        if (err) {
            throw new Error(name + ': ' + err);
        }
        const values = res[output];
        out = new Array(BARS).fill(null);
        values.forEach((v, i) => (out[BARS - values.length + i] = v));
    });
    return out;
}
const sma = (x, n) => talibRun('SMA', {inReal: x.map((v) => (v === null ? NaN : v))}, {optInTimePeriod: n}, 'outReal');
const map = (fn, ...xs) => xs[0].map((_, k) => (xs.some((x) => x[k] === null) ? null : fn(...xs.map((x) => x[k]), k)));
// Keeps the values from bar `from` on (where our seeds have converged or our start rules end).
const from = (x, first) => x.map((v, k) => (k < first || v === null || Number.isNaN(v) ? null : v));
// SMA over a series that starts with nulls: the library sees only the defined stretch.
function smaTail(x, n) {
    const start = x.findIndex((v) => v !== null);
    const tail = talibRun('SMA', {inReal: x.slice(start)}, {optInTimePeriod: n}, 'outReal');
    return new Array(start).fill(null).concat(tail.slice(0, BARS - start));
}

const columns = {};

// MACD: both averages start from the first close and DEA from 0.00001 instead of simple means, so the
// values agree with TA-Lib once the start has decayed; the bar value is twice the histogram.
{
    const opt = {optInFastPeriod: 12, optInSlowPeriod: 26, optInSignalPeriod: 9};
    const dif = talibRun('MACD', {inReal: C}, opt, 'outMACD');
    const dea = talibRun('MACD', {inReal: C}, opt, 'outMACDSignal');
    const hist = talibRun('MACD', {inReal: C}, opt, 'outMACDHist');
    columns['MACD.DIF'] = from(dif, 200);
    columns['MACD.DEA'] = from(dea, 200);
    columns['MACD.MACD'] = from(map((h) => 2 * h, hist), 200);
}
// KDJ: K and D are smoothed by (2 * previous + new) / 3, the EMA of period 5; seeded with the first
// RSV instead of a simple mean, so compared after convergence. J = 3K - 2D.
{
    const opt = {optInFastK_Period: 9, optInSlowK_Period: 5, optInSlowK_MAType: 1, optInSlowD_Period: 5,
                 optInSlowD_MAType: 1};
    const k = talibRun('STOCH', {high: H, low: L, close: C}, opt, 'outSlowK');
    const d = talibRun('STOCH', {high: H, low: L, close: C}, opt, 'outSlowD');
    columns['KDJ.K'] = from(k, 100);
    columns['KDJ.D'] = from(d, 100);
    columns['KDJ.J'] = from(map((kk, dd) => 3 * kk - 2 * dd, k, d), 100);
}
// RSI: Wilder's smoothing seeded with the first move instead of the mean of the first N moves.
columns['RSI.RSI1'] = from(talibRun('RSI', {inReal: C}, {optInTimePeriod: 6}, 'outReal'), 100);
columns['RSI.RSI2'] = from(talibRun('RSI', {inReal: C}, {optInTimePeriod: 12}, 'outReal'), 200);
columns['RSI.RSI3'] = from(talibRun('RSI', {inReal: C}, {optInTimePeriod: 24}, 'outReal'), 330);
// BIAS: the close against its 6-, 12- and 24-bar simple averages.
for (const [label, n] of [['BIAS1', 6], ['BIAS2', 12], ['BIAS3', 24]]) {
    columns['BIAS.' + label] = map((c, a) => ((c - a) * 100) / a, C, sma(C, n));
}
// DMA: difference of the 10- and 50-bar averages and its 10-bar average.
{
    const dif = map((a, b) => a - b, sma(C, 10), sma(C, 50));
    columns['DMA.DIF'] = dif;
    columns['DMA.AMA'] = smaTail(dif, 10);
}
// OBV: Tulip starts the running total at 0 on bar 0, as we do.
{
    const obv = tulindRun('obv', [C, V], [], 0);
    columns['OBV.OBV'] = obv;
    columns['OBV.MAOBV'] = sma(obv, 30);
}
// ROC and MTM over 12 bars, and their 6-bar averages (from bar 17, where all six values are real).
{
    const roc = talibRun('ROC', {inReal: C}, {optInTimePeriod: 12}, 'outReal');
    const mom = talibRun('MOM', {inReal: C}, {optInTimePeriod: 12}, 'outReal');
    columns['ROC.ROC'] = roc;
    columns['ROC.MAROC'] = smaTail(roc, 6);
    columns['MTM.MTM'] = mom;
    columns['MTM.MAMTM'] = smaTail(mom, 6);
}
// TRIX: each smoothing is X = (11 * previous + new) / 12, the EMA of period 23 (factor 2 / (23 + 1));
// seeded with the first close instead of a mean, so compared after convergence.
{
    const trix = talibRun('TRIX', {inReal: C}, {optInTimePeriod: 23}, 'outReal');
    columns['TRIX.TRIX'] = from(trix, 300);
    columns['TRIX.MATRIX'] = from(smaTail(trix, 9), 308);
}
// WR is the negated Williams %R over 10 and 6 bars.
columns['WR.WR1'] = map((v) => -v, talibRun('WILLR', {high: H, low: L, close: C}, {optInTimePeriod: 10}, 'outReal'));
columns['WR.WR2'] = map((v) => -v, talibRun('WILLR', {high: H, low: L, close: C}, {optInTimePeriod: 6}, 'outReal'));
// CCI over 14 bars.
columns['CCI.CCI'] = talibRun('CCI', {high: H, low: L, close: C}, {optInTimePeriod: 14}, 'outReal');
// DPO: the close against the 20-bar average of 11 bars back, and its 6-bar average.
{
    const s20 = sma(C, 20);
    const dpo = C.map((c, k) => (k >= 11 && s20[k - 11] !== null ? c - s20[k - 11] : null));
    columns['DPO.DPO'] = dpo;
    columns['DPO.MADOP'] = smaTail(dpo, 6);
}
// BOLL(20, 2): population standard deviation.
{
    const opt = {optInTimePeriod: 20, optInNbDevUp: 2, optInNbDevDn: 2, optInMAType: 0};
    columns['BOLL.BOLL'] = talibRun('BBANDS', {inReal: C}, opt, 'outRealMiddleBand');
    columns['BOLL.UPPER'] = talibRun('BBANDS', {inReal: C}, opt, 'outRealUpperBand');
    columns['BOLL.LOWER'] = talibRun('BBANDS', {inReal: C}, opt, 'outRealLowerBand');
}

const dataDir = path.join(__dirname, 'data');
fs.mkdirSync(dataDir, {recursive: true});
fs.writeFileSync(path.join(dataDir, 'bars.csv'),
                 'open,high,low,close,volume\n' +
                     bars.map((b) => [cents(b.open), cents(b.high), cents(b.low), cents(b.close), b.volume].join(','))
                         .join('\n') + '\n');
const names = Object.keys(columns);
const lines = ['bar,' + names.join(',')];
for (let k = 0; k < BARS; ++k) {
    const cells = names.map((n) => (columns[n][k] === null || Number.isNaN(columns[n][k]) ? '' : columns[n][k].toPrecision(9)));
    if (cells.some((c) => c !== '')) {
        lines.push(k + ',' + cells.join(','));
    }
}
fs.writeFileSync(path.join(dataDir, 'reference.csv'), lines.join('\n') + '\n');
console.log('wrote', BARS, 'bars and', names.length, 'reference columns');
