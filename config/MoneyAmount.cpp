/*
 * Turns money into display text: 12.5 gives "12.500" for code 1, otherwise "12.50".
 */
#include "config/MoneyAmount.h"

#include <cstdio>

std::string amountText(double value, std::int32_t bz) {
    if (!knownAmount(value)) {
        return "--";
    }
    char text[64];
    std::snprintf(text, sizeof text, bz == 1 ? "%.3f" : "%.2f", value);
    return text;
}
