#pragma once
// An asynchronous TCP client on the main run loop: connect to a numeric IPv4 or IPv6 address with a
// time-out, queued reads and writes, each with a tag and a time-out, disconnect at once or after the
// pending writes, and delegate callbacks for connect, read completion, write completion and disconnect.
//
// Callbacks always come from the main loop, never from inside a call of the owner, and never after the
// socket is destroyed; the owner may destroy the socket from any callback. Time-outs are in seconds;
// a negative time-out means none.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;
class QTimer;
class AsyncTcpSocket;

enum class SocketError {
    None,
    ConnectRefused,  // the peer answered with a reset
    ConnectFailed,   // any other connect failure (no route, host unreachable, ...)
    ConnectTimeout,
    ReadTimeout,
    WriteTimeout,
    ClosedByPeer,
    IoError,  // a read or write failed on an open connection
};

const char* socketErrorName(SocketError error);

class AsyncTcpSocketDelegate {
public:
    virtual ~AsyncTcpSocketDelegate() = default;
    // The connection is open; host is the peer's numeric address.
    virtual void onSocketDidConnectToHost(AsyncTcpSocket& sock, const std::string& host,
                                          std::uint16_t port) = 0;
    // One queued read completed with its bytes.
    virtual void onSocketDidReadData(AsyncTcpSocket& sock, const std::vector<std::uint8_t>& data,
                                     std::int64_t tag) = 0;
    // The connection is gone (after a connect that was started); nothing more comes from this socket.
    virtual void onSocketDidDisconnect(AsyncTcpSocket& sock) = 0;
    // All bytes of one queued write were handed to the system.
    virtual void onSocketDidWriteData(AsyncTcpSocket& /*sock*/, std::int64_t /*tag*/) {}
    // Just before onSocketDidDisconnect, when the connection ends with an error.
    virtual void onSocketWillDisconnectWithError(AsyncTcpSocket& /*sock*/, SocketError /*error*/) {}
};

class AsyncTcpSocket {
public:
    // The delegate is not owned and must outlive the socket. Create the socket on the main thread.
    explicit AsyncTcpSocket(AsyncTcpSocketDelegate* delegate);
    // Closes the connection at once; no callback follows.
    ~AsyncTcpSocket();
    AsyncTcpSocket(const AsyncTcpSocket&) = delete;
    AsyncTcpSocket& operator=(const AsyncTcpSocket&) = delete;

    // Starts connecting to a numeric IPv4 or IPv6 address (names are resolved beforehand). False at once,
    // with no callback, when the socket was used before, the address is not numeric or the system
    // refuses the connect outright (no route, no IPv6); otherwise the connect or disconnect callback follows.
    bool connectToHost(std::string_view address, std::uint16_t port, double timeoutSeconds);

    // Reads whatever arrives next (at least one byte, all that is buffered).
    void readData(double timeoutSeconds, std::int64_t tag);
    // Reads exactly length bytes (nothing is queued for 0).
    void readDataToLength(std::size_t length, double timeoutSeconds, std::int64_t tag);
    // Queues bytes to send; writes made before the connect completes wait for it. Empty data is ignored.
    void writeData(std::vector<std::uint8_t> data, double timeoutSeconds, std::int64_t tag);

    // Closes at once; pending reads and writes are dropped; the disconnect callback follows.
    void disconnect();
    // No new reads or writes are taken; closes once the queued writes are sent.
    void disconnectAfterWriting();
    // No new reads or writes are taken; closes once the queued reads and writes are done.
    void disconnectAfterReadingAndWriting();

    bool isConnected() const { return state_ == State::Connected; }
    bool isDisconnected() const { return state_ == State::Idle || state_ == State::Closed; }
    const std::string& connectedHost() const { return host_; }
    std::uint16_t connectedPort() const { return port_; }
    // The error that ended the connection, or None.
    SocketError lastError() const { return error_; }
    // The system's error number behind lastError(), when there was one.
    int lastErrno() const { return errno_; }

private:
    enum class State { Idle, Connecting, Connected, Closed };
    struct ReadRequest {
        std::size_t length;  // 0: whatever arrives
        double timeout;
        std::int64_t tag;
    };
    struct WriteRequest {
        std::vector<std::uint8_t> data;
        std::size_t done;
        double timeout;
        std::int64_t tag;
    };

    static void wipeWrite(WriteRequest& w);
    void onReadable();
    void onWritable();
    void watchWritable();
    void finishConnect();
    void flushWrites();
    void updateNotifiers();
    void startTimer(std::unique_ptr<QTimer>& timer, double seconds, SocketError error);
    void closeWithError(SocketError error, int err = 0);
    void scheduleProcess();
    void process();
    std::size_t readableLength(const ReadRequest& r) const;

    AsyncTcpSocketDelegate* delegate_;
    State state_ = State::Idle;
    int fd_ = -1;
    std::string host_;
    std::uint16_t port_ = 0;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::unique_ptr<QTimer> connectTimer_;
    std::unique_ptr<QTimer> readTimer_;
    std::unique_ptr<QTimer> writeTimer_;
    std::vector<std::uint8_t> inBuffer_;
    std::deque<ReadRequest> reads_;
    std::deque<WriteRequest> writes_;
    std::deque<std::int64_t> wroteTags_;
    bool connectedToReport_ = false;
    bool disconnectToReport_ = false;
    bool peerClosed_ = false;
    bool forbidNewRequests_ = false;
    bool closeAfterWrites_ = false;
    bool closeAfterReads_ = false;
    bool processPosted_ = false;
    SocketError error_ = SocketError::None;
    int errno_ = 0;
    std::shared_ptr<int> alive_;
};
