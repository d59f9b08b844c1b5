#pragma once
// Reading a recorded drawing: whether any call carries a value that is not finite or a negative size,
// and the calls that draw a given text.

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace page_test {

// The numbers of a recorded call after its name (and after the quoted text of drawText).
inline std::vector<double> callNumbers(const std::string& line) {
    std::string rest = line.substr(line.find(' ') + 1);
    if (line.rfind("drawText", 0) == 0) {
        rest = line.substr(line.rfind('"') + 1);
    }
    for (char& c : rest) {
        if (c == ',') {
            c = ' ';
        }
    }
    std::vector<double> out;
    std::istringstream in(rest);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str()) {
            out.push_back(v);
        }
    }
    return out;
}

// The first call that draws something meaningless: a value that is not finite, or a rectangle
// (fillRect, strokeRect, drawText, clipToRect) with a negative width or height; empty when none.
inline std::string firstUnsoundCall(const std::vector<std::string>& calls) {
    for (const std::string& line : calls) {
        const std::vector<double> n = callNumbers(line);
        for (double v : n) {
            if (!std::isfinite(v)) {
                return line;
            }
        }
        if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos) {
            return line;
        }
        const bool rect = line.rfind("fillRect", 0) == 0 || line.rfind("strokeRect", 0) == 0 ||
                          line.rfind("drawText", 0) == 0 || line.rfind("clipToRect", 0) == 0;
        if (rect && n.size() >= 4 && (n[2] < 0 || n[3] < 0)) {
            return line;
        }
    }
    return {};
}

// Whether a recorded drawText call draws in the colour (to the recording's six digits).
inline bool drawnInColour(const std::string& drawText, double r, double g, double b) {
    const std::vector<double> n = callNumbers(drawText);
    return n.size() >= 8 && std::fabs(n[5] - r) < 1e-5 && std::fabs(n[6] - g) < 1e-5 &&
           std::fabs(n[7] - b) < 1e-5;
}

inline std::vector<std::string> textCalls(const std::vector<std::string>& calls, const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : calls) {
        if (line.rfind("drawText \"" + text + "\"", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace page_test
