#pragma once
// The demo broker's web site: the information centre, the authentication-password pages and the
// service entries that the demo configuration links to, a few small pages in Chinese that link to
// one another, served over HTTP with one request per connection.

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/simbroker/ListenerCore.h"

namespace simbroker {

// The whole answer (status line, headers, body) to one request head ending in an empty line: 200
// with the page for GET (HEAD: without the body), 404 for an unknown path, 405 for other methods,
// 400 for a head that is no HTTP request. A query after "?" does not choose the page.
std::string webAnswer(std::string_view requestHead);

class WebListener {
public:
    // A head longer than this is refused.
    static constexpr std::size_t kMaxHeadBytes = 8192;

    // Serves on the numeric address and port (0 picks a free one); false with an error text.
    bool start(const std::string& host, std::uint16_t port, std::string& error);
    void stop() { core_.stop(); }
    std::uint16_t port() const { return core_.port(); }

private:
    void onData(ListenerCore::Connection& client);

    ListenerCore core_;
};

}  // namespace simbroker
