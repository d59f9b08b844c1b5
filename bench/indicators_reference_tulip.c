/* Times Tulip Indicators' C core (the sources that the npm package tulind ships) on the bars of
 * kline_indicators.cpp, without any binding: one line "NAME BARS MICROSECONDS" per indicator, the
 * best of ROUNDS rounds.
 * Built and run by indicators_reference.sh against the package in its throw-away folder. */

#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "indicators.h"

#define ROUNDS 5

static int size;
static TI_REAL *open_, *high, *low, *close_, *volume;

static void make_bars(int count) {
    uint32_t state = 2463534242u;
    int32_t c = 1200;
    open_ = malloc(sizeof(TI_REAL) * count);
    high = malloc(sizeof(TI_REAL) * count);
    low = malloc(sizeof(TI_REAL) * count);
    close_ = malloc(sizeof(TI_REAL) * count);
    volume = malloc(sizeof(TI_REAL) * count);
#define NEXT() (state ^= state << 13, state ^= state >> 17, state ^= state << 5, state)
#define RANDOM_INT(lo, hi) ((lo) + (int32_t)(NEXT() % (uint32_t)((hi) - (lo) + 1)))
    for (int k = 0; k < count; ++k) {
        int32_t o = c + RANDOM_INT(-5, 5);
        if (o < 200) o = 200;
        c = c + 2 * RANDOM_INT(-15, 15);
        if (c < 200) c = 200;
        int32_t h = (o > c ? o : c) + RANDOM_INT(0, 14);
        int32_t l = (o < c ? o : c) - RANDOM_INT(0, 14);
        int32_t v = RANDOM_INT(1000, 50000);
        open_[k] = o / 100.0;
        high[k] = h / 100.0;
        low[k] = l / 100.0;
        close_[k] = c / 100.0;
        volume[k] = v;
    }
    size = count;
}

/* Runs one indicator into freshly allocated outputs; returns the first output (caller frees). */
static TI_REAL* call(const char* name, int n, const TI_REAL* in0, const TI_REAL* in1, const TI_REAL* in2,
                     TI_REAL o0, TI_REAL o1, TI_REAL o2) {
    const ti_indicator_info* info = ti_find_indicator(name);
    const TI_REAL* inputs[3] = {in0, in1, in2};
    TI_REAL options[3] = {o0, o1, o2};
    TI_REAL* outputs[TI_MAXINDPARAMS];
    for (int i = 0; i < info->outputs; ++i) outputs[i] = malloc(sizeof(TI_REAL) * n);
    info->indicator(n, inputs, options, outputs);
    for (int i = 1; i < info->outputs; ++i) free(outputs[i]);
    return outputs[0];
}

static void with_average(const char* name, const TI_REAL* in0, const TI_REAL* in1, TI_REAL option, int period) {
    const ti_indicator_info* info = ti_find_indicator(name);
    TI_REAL opts[1] = {option};
    int start = info->start(opts);
    TI_REAL* out = call(name, size, in0, in1, 0, option, 0, 0);
    free(call("sma", size - start, out, 0, 0, period, 0, 0));
    free(out);
}

static void run_set(const char* set) {
    if (!strcmp(set, "MACD")) free(call("macd", size, close_, 0, 0, 12, 26, 9));
    else if (!strcmp(set, "KDJ")) free(call("stoch", size, high, low, close_, 9, 5, 5));
    else if (!strcmp(set, "RSI")) { for (int n = 6; n <= 24; n *= 2) free(call("rsi", size, close_, 0, 0, n, 0, 0)); }
    else if (!strcmp(set, "BIAS")) { for (int n = 6; n <= 24; n *= 2) free(call("sma", size, close_, 0, 0, n, 0, 0)); }
    else if (!strcmp(set, "DMA")) {
        TI_REAL* s10 = call("sma", size, close_, 0, 0, 10, 0, 0);
        TI_REAL* s50 = call("sma", size, close_, 0, 0, 50, 0, 0);
        int n = size - 49;
        for (int i = 0; i < n; ++i) s50[i] = s10[i + 40] - s50[i];
        free(call("sma", n, s50, 0, 0, 10, 0, 0));
        free(s10);
        free(s50);
    } else if (!strcmp(set, "OBV")) with_average("obv", close_, volume, 0, 30);
    else if (!strcmp(set, "ROC")) with_average("roc", close_, 0, 12, 6);
    else if (!strcmp(set, "MTM")) with_average("mom", close_, 0, 12, 6);
    else if (!strcmp(set, "DMI")) {
        free(call("di", size, high, low, close_, 14, 0, 0));
        free(call("adx", size, high, low, close_, 14, 0, 0));
        free(call("adxr", size, high, low, close_, 14, 0, 0));
    } else if (!strcmp(set, "TRIX")) with_average("trix", close_, 0, 23, 9);
    else if (!strcmp(set, "WR")) {
        free(call("willr", size, high, low, close_, 10, 0, 0));
        free(call("willr", size, high, low, close_, 6, 0, 0));
    } else if (!strcmp(set, "CCI")) free(call("cci", size, high, low, close_, 14, 0, 0));
    else if (!strcmp(set, "DPO")) with_average("dpo", close_, 0, 20, 6);
    else if (!strcmp(set, "BOLL")) free(call("bbands", size, close_, 0, 0, 20, 2, 0));
    else if (!strcmp(set, "SAR")) free(call("psar", size, high, low, 0, 0.02, 0.2, 0));
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(void) {
    /* Freed buffers stay in the heap: otherwise glibc hands large buffers back to the kernel after every
     * call and the timing measures fresh pages rather than the indicators. */
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    static const char* sets[] = {"MACD", "KDJ", "RSI", "BIAS", "DMA", "OBV", "ROC", "MTM",
                                 "DMI", "TRIX", "WR", "CCI", "DPO", "BOLL", "SAR"};
    static const int sizes[] = {1000, 10000, 100000};
    for (int s = 0; s < 3; ++s) {
        make_bars(sizes[s]);
        for (unsigned i = 0; i < sizeof sets / sizeof *sets; ++i) {
            run_set(sets[i]);
            /* The best of several rounds, each the mean over a tenth of a second: the mean of a single
             * round moves by tens of percent on a busy machine. Our side is read the same way (the
             * minimum over the repetitions of kline_indicators.cpp). */
            double best = 0;
            for (int round = 0; round < ROUNDS; ++round) {
                long runs = 0;
                const double start = now();
                double elapsed = 0;
                while (elapsed < 0.1) {
                    run_set(sets[i]);
                    ++runs;
                    elapsed = now() - start;
                }
                const double mean = elapsed / runs;
                if (round == 0 || mean < best) best = mean;
            }
            printf("%s %d %.3f\n", sets[i], sizes[s], best * 1e6);
        }
        free(open_); free(high); free(low); free(close_); free(volume);
    }
    return 0;
}
