#!/usr/bin/env node
// Times the standard indicators of TA-Lib (npm package talib, its C core behind a Node binding) on the
// bars of kline_indicators.cpp and prints them beside our figures.
//   node indicators_reference.js OURS.json   (OURS.json: kline_indicators --benchmark_format=json)
// For each of our indicators, the reference does the equivalent work (every line the indicator draws);
// the times include the binding's conversion of the arrays. Indicators without a library counterpart
// show "-". DMI and SAR have their own rules here, so their counterparts are only similar work.

const fs = require('fs');
const talib = require('talib');

function makeBars(count) {
    let state = 2463534242;
    const next = () => {
        state = (state ^ (state << 13)) >>> 0;
        state = (state ^ (state >>> 17)) >>> 0;
        state = (state ^ (state << 5)) >>> 0;
        return state;
    };
    const randomInt = (lo, hi) => lo + (next() % (hi - lo + 1));
    const bars = {open: [], high: [], low: [], close: [], volume: []};
    let close = 1200;
    for (let k = 0; k < count; ++k) {
        const open = Math.max(200, close + randomInt(-5, 5));
        close = Math.max(200, close + 2 * randomInt(-15, 15));
        const high = Math.max(open, close) + randomInt(0, 14);
        const low = Math.min(open, close) - randomInt(0, 14);
        const volume = randomInt(1000, 50000);
        bars.open.push(open / 100);
        bars.high.push(high / 100);
        bars.low.push(low / 100);
        bars.close.push(close / 100);
        bars.volume.push(volume);
    }
    return bars;
}

function run(b, name, inputs, options) {
    const r = talib.execute(Object.assign({name, startIdx: 0, endIdx: b.close.length - 1}, inputs, options || {}));
    if (r.error) {
        throw new Error(name + ': ' + r.error);
    }
    return r.result;
}
const sma = (b, x, n) => run(b, 'SMA', {inReal: x}, {optInTimePeriod: n}).outReal;
const hlc = (b) => ({high: b.high, low: b.low, close: b.close});

// Our indicator -> the library calls that draw the same lines.
const work = {
    MACD: (b) => run(b, 'MACD', {inReal: b.close}, {optInFastPeriod: 12, optInSlowPeriod: 26, optInSignalPeriod: 9}),
    KDJ: (b) => run(b, 'STOCH', hlc(b), {optInFastK_Period: 9, optInSlowK_Period: 5, optInSlowK_MAType: 1,
                                         optInSlowD_Period: 5, optInSlowD_MAType: 1}),
    RSI: (b) => [6, 12, 24].map((n) => run(b, 'RSI', {inReal: b.close}, {optInTimePeriod: n})),
    BIAS: (b) => [6, 12, 24].map((n) => sma(b, b.close, n)),
    DMA: (b) => {
        const s10 = sma(b, b.close, 10), s50 = sma(b, b.close, 50);
        const dif = s50.map((v, i) => s10[i + 40] - v);
        return sma(b, dif, 10);
    },
    OBV: (b) => sma(b, run(b, 'OBV', {inReal: b.close, volume: b.volume}).outReal, 30),
    ROC: (b) => sma(b, run(b, 'ROC', {inReal: b.close}, {optInTimePeriod: 12}).outReal, 6),
    MTM: (b) => sma(b, run(b, 'MOM', {inReal: b.close}, {optInTimePeriod: 12}).outReal, 6),
    DMI: (b) => ['PLUS_DI', 'MINUS_DI', 'ADX', 'ADXR'].map((name) => run(b, name, hlc(b), {optInTimePeriod: 14})),
    TRIX: (b) => sma(b, run(b, 'TRIX', {inReal: b.close}, {optInTimePeriod: 23}).outReal, 9),
    WR: (b) => [10, 6].map((n) => run(b, 'WILLR', hlc(b), {optInTimePeriod: n})),
    CCI: (b) => run(b, 'CCI', hlc(b), {optInTimePeriod: 14}),
    DPO: (b) => {
        const s20 = sma(b, b.close, 20);
        return sma(b, s20.map((v, i) => b.close[i + 30] - v).slice(0, s20.length - 11), 6);
    },
    BOLL: (b) => run(b, 'BBANDS', {inReal: b.close},
                     {optInTimePeriod: 20, optInNbDevUp: 2, optInNbDevDn: 2, optInMAType: 0}),
    SAR: (b) => run(b, 'SAR', {high: b.high, low: b.low}, {optInAcceleration: 0.02, optInMaximum: 0.2}),
};

// Mean time of one call in microseconds, repeated for at least a fifth of a second after a warm-up.
function time(fn, bars) {
    fn(bars);
    let runs = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 200000000n) {
        fn(bars);
        ++runs;
        elapsed = process.hrtime.bigint() - start;
    }
    return Number(elapsed) / runs / 1000;
}

const ours = {};
for (const b of JSON.parse(fs.readFileSync(process.argv[2], 'utf8')).benchmarks) {
    const m = /^BM_Indicator\/(\d+)\/(\d+)$/.exec(b.name);
    if (m && b.run_type !== 'aggregate') {
        const unit = {ns: 1e-3, us: 1, ms: 1e3}[b.time_unit];
        ours[b.label + '/' + m[2]] = b.real_time * unit;
    }
}
const sizes = [1000, 10000, 100000];
const names = ['MACD', 'KDJ', 'RSI', 'BIAS', 'DMA', 'OBV', 'ROC', 'MTM', 'CR', 'DMI', 'BRAR',
               'VR', 'TRIX', 'EMV', 'WR', 'CCI', 'PSY', 'DPO', 'BOLL', 'ASI', 'SAR'];
const pad = (s, n) => String(s).padStart(n);
console.log('indicator    bars   ours us  talib us  ours/talib');
for (const size of sizes) {
    const bars = makeBars(size);
    let ourTotal = 0, refTotal = 0, ourMatched = 0;
    for (const name of names) {
        const our = ours[name + '/' + size];
        const ref = work[name] ? time(work[name], bars) : null;
        ourTotal += our;
        if (ref !== null) {
            refTotal += ref;
            ourMatched += our;
        }
        console.log(name.padEnd(9) + pad(size, 7) + pad(our.toFixed(1), 10) +
                    pad(ref === null ? '-' : ref.toFixed(1), 10) + pad(ref === null ? '-' : (our / ref).toFixed(2), 12));
    }
    console.log('all 21'.padEnd(9) + pad(size, 7) + pad(ourTotal.toFixed(1), 10) + pad('', 10) + pad('', 12));
    console.log('matched'.padEnd(9) + pad(size, 7) + pad(ourMatched.toFixed(1), 10) + pad(refTotal.toFixed(1), 10) +
                pad((ourMatched / refTotal).toFixed(2), 12));
}
