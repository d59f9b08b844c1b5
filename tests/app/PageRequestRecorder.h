#pragma once
// A main view that records what its pages ask of it: the quote pages they open and reconnects.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/views/base/QuietMainView.h"

class PageRequestRecorder : public QuietMainView {
public:
    // "getHQProcess <code> <market> <function> <first> <second>", "startReconnect".
    std::vector<std::string> heard;

    void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                      std::int32_t pareOne, std::int32_t paraTwo) override {
        heard.push_back("getHQProcess " + gpcode + " " + std::to_string(gpSetcode) + " " +
                        std::to_string(typeID) + " " + std::to_string(pareOne) + " " +
                        std::to_string(paraTwo));
    }
    void startReconnect() override { heard.push_back("startReconnect"); }
};
