#pragma once
// A synchronous HTTP GET with a time-out over the whole exchange. It blocks: call it from a worker
// thread (an application object must exist), never from the main loop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HttpResponse {
    bool ok = false;        // a reply with a status line arrived whole
    bool timedOut = false;  // the time-out ended the request
    int status = 0;         // HTTP status code (after redirects)
    std::vector<std::uint8_t> body;
    std::string error;  // why it failed, for the development log
};

// Only http and https addresses are fetched. A body longer than the limit fails the request.
HttpResponse httpGet(const std::string& url, double timeoutSeconds,
                     std::size_t maxBodyBytes = 4 * 1024 * 1024);
