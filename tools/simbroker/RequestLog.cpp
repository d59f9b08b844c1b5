/*
 * Turns each request into one line of JSON and appends it to a file. The line builders are static
 * and touch no shared state; write puts their text out under the mutex, so several threads can log
 * at once. The file pointer is checked without the lock, so open has to come before logging
 * starts. Until it succeeds, requests are dropped silently.
 */
#include "tools/simbroker/RequestLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>

namespace simbroker {

namespace {

// Trade, fund, bank and new passwords and the authentication password: never written to the log.
constexpr std::array<std::string_view, 5> kSecretFields = {"F134", "F135", "F136", "F1104", "F1211"};

// Compares the whole key, so "F1341" is not masked by "F134".
bool isSecret(std::string_view key) {
    return std::find(kSecretFields.begin(), kSecretFields.end(), key) != kSecretFields.end();
}

}  // namespace

bool RequestLog::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

RequestLog::~RequestLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::string RequestLog::tradeLine(const TradeRequestRecord& request) {
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& [key, value] : request.fields) {
        // Keys may repeat, so the fields stay a list of pairs.
        fields.push_back({key, isSecret(key) ? std::string("***") : value});
    }
    const nlohmann::json line = {{"side", "trade"},
                                 {"path", request.path},
                                 {"window", request.window},
                                 {"request", request.reqIndex},
                                 {"session", request.session},
                                 {"fields", fields}};
    // Field values may not be valid UTF-8, on which dump throws by default; replace writes U+FFFD
    // for the bad bytes instead.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string RequestLog::quoteLine(const QuoteRequestRecord& request) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string payload;
    for (const std::uint8_t byte : request.payload) {
        // High half first: byte 0x6A gives "6a".
        payload += kHex[byte >> 4];
        payload += kHex[byte & 15];
    }
    const nlohmann::json line = {{"side", "quote"},
                                 {"command", request.command},
                                 {"window", request.mainID},
                                 {"request", request.assisID},
                                 {"length", request.packetLen},
                                 {"payload", payload}};
    return line.dump();
}

void RequestLog::trade(const TradeRequestRecord& request) {
    if (file_ != nullptr) {
        write(tradeLine(request));
    }
}

void RequestLog::quote(const QuoteRequestRecord& request) {
    if (file_ != nullptr) {
        write(quoteLine(request));
    }
}

void RequestLog::write(const std::string& line) {
    // Held over print and flush so that lines cannot mix; the flush makes each line readable at
    // once.
    std::lock_guard lock(mutex_);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace simbroker
