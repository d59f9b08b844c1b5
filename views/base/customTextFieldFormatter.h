#pragma once
// What may be typed into a form field: digits always, one "." when showDot is set, ASCII letters
// when showalpha is set, at most maxLength UTF-16 units. An edit is decided as a whole; a refused
// edit leaves the field as it was.

#include <cstdint>
#include <string>

#include "platform/ui/TextField.h"

struct customTextFieldFormatter {
    std::int32_t maxLength = 100;
    bool showDot = false;
    bool showalpha = false;

    ui::InputFormatter inputFormatter() const {
        return {.maxLength = maxLength, .allowsDecimalPoint = showDot, .allowsLetters = showalpha};
    }
    bool isPartialStringValid(const std::string& proposed) const {
        return inputFormatter().isPartialStringValid(proposed);
    }
};
