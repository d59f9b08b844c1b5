/*
 * Adapts the platform's TCP socket, resolver, run loop and clock to the interface the connections
 * use. A socket made here passes commands straight down to the asynchronous socket it owns, is
 * that socket's delegate, and hands the callbacks up to the delegate given at creation. Errors are
 * narrowed on the way up: only a refused connect is told apart.
 */
#include "net/PlatformNetTransport.h"

#include <ctime>

#include "platform/AsyncTcpSocket.h"
#include "platform/Resolver.h"

namespace {

class PlatformSocket : public NetSocket, public AsyncTcpSocketDelegate {
public:
    // The delegate is held by reference and must outlive this socket. Passing this during
    // construction works because AsyncTcpSocket's constructor only stores the pointer.
    explicit PlatformSocket(NetSocketDelegate& delegate) : delegate_(delegate), socket_(this) {}

    bool connectTo(const std::string& address, std::uint16_t port, int timeoutSeconds) override {
        return socket_.connectToHost(address, port, timeoutSeconds);
    }
    // A time-out of -1 starts no timer, since the socket starts one only for values of 0 or more.
    void write(std::vector<std::uint8_t> bytes) override { socket_.writeData(std::move(bytes), -1, 0); }
    void readMore() override {
        // One read outstanding is enough: it completes with everything that has arrived.
        if (!reading_) {
            reading_ = true;
            socket_.readData(-1, 0);
        }
    }
    void disconnect() override { socket_.disconnect(); }

    void onSocketDidConnectToHost(AsyncTcpSocket&, const std::string& host, std::uint16_t port) override {
        delegate_.onSocketConnect(host, port);
    }
    void onSocketDidReadData(AsyncTcpSocket&, const std::vector<std::uint8_t>& data, std::int64_t) override {
        // Cleared before the delegate runs, so that a readMore() from inside its handler queues
        // the next read.
        reading_ = false;
        delegate_.onSocketRead(data);
    }
    void onSocketWillDisconnectWithError(AsyncTcpSocket&, SocketError error) override {
        // This comes before onSocketDidDisconnect, so the delegate hears of the refusal first.
        if (error == SocketError::ConnectRefused) {
            delegate_.onSocketConnectRefused();
        }
    }
    void onSocketDidDisconnect(AsyncTcpSocket&) override {
        reading_ = false;
        delegate_.onSocketDisconnect();
    }

private:
    NetSocketDelegate& delegate_;
    AsyncTcpSocket socket_;
    bool reading_ = false;
};

}  // namespace

std::unique_ptr<NetSocket> PlatformNetTransport::createSocket(NetSocketDelegate& delegate) {
    return std::make_unique<PlatformSocket>(delegate);
}

std::string PlatformNetTransport::getProperIPWithAddress(const std::string& host, std::uint16_t port) {
    return ::getProperIPWithAddress(host, port).address;
}

void PlatformNetTransport::postToMain(std::function<void()> task) {
    loop_.post(std::move(task));
}

void PlatformNetTransport::callSoon(std::function<void()> task) {
    // Posted rather than on a 0-second timer: timers and posted calls have no order between them,
    // and a wait for the loop to drain waits on posted calls.
    loop_.post(std::move(task));
}

void PlatformNetTransport::callAfter(double seconds, std::function<void()> task) {
    loop_.performAfterDelay(seconds, std::move(task));
}

std::int64_t PlatformNetTransport::now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}
