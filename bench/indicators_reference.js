#!/usr/bin/env node
// Times the standard indicators of TA-Lib (npm package talib, its C core behind a Node binding) on the
// bars of kline_indicators.cpp and prints them beside our figures and those of Tulip's C core.
//   node indicators_reference.js OURS.json [TULIP.txt]
// OURS.json: kline_indicators --benchmark_format=json; TULIP.txt: the lines of indicators_reference_tulip.c.
// For each of our indicators, the reference does the equivalent work (every line the indicator draws).
// The Node times include the binding's conversion of the arrays, which dominates them; the Tulip
// times are the bare C core. Indicators without a library counterpart show "-". KDJ, DMI and SAR
// have their own smoothing and rules here, so their counterparts are only similar work.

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

// Our figure of a benchmark run in rounds is their minimum (as Tulip's), else their median.
const ours = {};
const rank = {};
for (const b of JSON.parse(fs.readFileSync(process.argv[2], 'utf8')).benchmarks) {
    const m = /^BM_Indicator\/(\d+)\/(\d+)(?:\/repeats:\d+)?$/.exec(b.run_name || b.name);
    const level = b.run_type !== 'aggregate' ? 0 : {median: 1, min: 2}[b.aggregate_name];
    const key = m && b.label + '/' + m[2];
    if (m && level !== undefined && (!(key in ours) || level > rank[key])) {
        const unit = {ns: 1e-3, us: 1, ms: 1e3}[b.time_unit];
        ours[key] = b.real_time * unit;
        rank[key] = level;
    }
}
const tulip = {};
if (process.argv[3]) {
    for (const line of fs.readFileSync(process.argv[3], 'utf8').split('\n')) {
        const [name, bars, us] = line.split(' ');
        if (us) {
            tulip[name + '/' + bars] = Number(us);
        }
    }
}
const sizes = [1000, 10000, 100000];
const names = ['MACD', 'KDJ', 'RSI', 'BIAS', 'DMA', 'OBV', 'ROC', 'MTM', 'CR', 'DMI', 'BRAR',
               'VR', 'TRIX', 'EMV', 'WR', 'CCI', 'PSY', 'DPO', 'BOLL', 'ASI', 'SAR'];
const pad = (s, n) => String(s).padStart(n);
const cell = (v, n, digits) => pad(v === null || v === undefined ? '-' : v.toFixed(digits), n);
const ratio = (a, b) => (b === null || b === undefined ? null : a / b);
console.log('indicator    bars   ours us  TA-Lib/Node us   ratio   Tulip C us   ratio');
for (const size of sizes) {
    const bars = makeBars(size);
    const total = {ours: 0, node: 0, oursNode: 0, tulip: 0, oursTulip: 0};
    for (const name of names) {
        const our = ours[name + '/' + size];
        const node = work[name] ? time(work[name], bars) : null;
        const c = tulip[name + '/' + size];
        total.ours += our;
        if (node !== null) {
            total.node += node;
            total.oursNode += our;
        }
        if (c !== undefined) {
            total.tulip += c;
            total.oursTulip += our;
        }
        console.log(name.padEnd(9) + pad(size, 7) + cell(our, 10, 1) + cell(node, 16, 1) + cell(ratio(our, node), 8, 2) +
                    cell(c, 13, 1) + cell(ratio(our, c), 8, 2));
    }
    console.log('all 21'.padEnd(9) + pad(size, 7) + cell(total.ours, 10, 1));
    console.log('matched'.padEnd(9) + pad(size, 7) + cell(total.oursNode, 10, 1) + cell(total.node, 16, 1) +
                cell(total.oursNode / total.node, 8, 2) + cell(total.tulip || null, 13, 1) +
                cell(total.tulip ? total.oursTulip / total.tulip : null, 8, 2));
}
