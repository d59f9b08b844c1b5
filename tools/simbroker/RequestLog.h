#pragma once
// One JSON line per request received, for --log.

#include <cstdio>
#include <mutex>
#include <string>

#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/TradeListener.h"

namespace simbroker {

class RequestLog {
public:
    // False when the file cannot be opened for appending.
    bool open(const std::string& path);
    ~RequestLog();
    void trade(const TradeRequestRecord& request);
    void quote(const QuoteRequestRecord& request);
    // The line written for a request (without the newline).
    static std::string tradeLine(const TradeRequestRecord& request);
    static std::string quoteLine(const QuoteRequestRecord& request);

private:
    void write(const std::string& line);

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace simbroker
