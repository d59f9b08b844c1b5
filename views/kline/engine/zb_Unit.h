#pragma once
// The values computed for one K-line bar: the volume averages and the outputs and working values of
// the selected indicator. One record per bar, at the bar's index; every field starts at 0 and keeps
// its value until a later computation overwrites it.

struct zb_Unit {
    float vol_Five = 0, vol_Ten = 0;
    float macd_Short = 0, macd_Long = 0;
    float macd_DIF = 0, macd_DEF = 0, macd_MACD = 0;
    float kdj_RSV = 0;
    float kdj_K = 0, kdj_D = 0, kdj_J = 0;
    float rsi_max = 0, rsi_abs = 0;
    float rsi_max6 = 0, rsi_abs6 = 0, rsi_max12 = 0, rsi_abs12 = 0, rsi_max24 = 0, rsi_abs24 = 0;
    float rsi_RSI1 = 0, rsi_RSI2 = 0, rsi_RSI3 = 0;
    float bias_Six = 0, bias_Twe = 0, bias_Twf = 0;
    float bias_BIAS1 = 0, bias_BIAS2 = 0, bias_BIAS3 = 0;
    float zb_1 = 0, zb_2 = 0, zb_3 = 0, zb_4 = 0;
    float zb_5 = 0, zb_6 = 0;
};
