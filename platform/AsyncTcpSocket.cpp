/*
 * Drives one non-blocking TCP connection from the Qt event loop. Notifiers and timers move bytes
 * and change the state, which runs from Idle through Connecting and Connected to Closed and never
 * back. They leave their results in buffers, tags and flags, and a posted process() turns these
 * into delegate callbacks: connect, finished writes, completed reads, then disconnect. Reads and
 * writes may be queued before the connection is up and wait for it. The delegate may destroy the
 * socket from a callback, so process() checks for that before touching a member again.
 */
#include "platform/AsyncTcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include "platform/RunLoop.h"

namespace {

// Bytes taken from the system per readable event, so one busy peer cannot hold the loop.
constexpr std::size_t kReadChunk = 64 * 1024;
// 16 chunks of 64 KiB make at most 1 MiB per event; the notifier fires again for what is left.
constexpr int kReadChunksPerEvent = 16;
// Without a queued read, bytes are still taken up to this much, so that a close or reset of the peer
// is seen at once; beyond it the peer waits until the owner reads.
constexpr std::size_t kUnrequestedLimit = 1024 * 1024;

// Gives the empty text for an address family other than IPv4 and IPv6.
std::string numericHost(const sockaddr* addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
    } else if (addr->sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
    }
    return text;
}

}  // namespace

const char* socketErrorName(SocketError error) {
    switch (error) {
        case SocketError::None:
            return "none";
        case SocketError::ConnectRefused:
            return "connect refused";
        case SocketError::ConnectFailed:
            return "connect failed";
        case SocketError::ConnectTimeout:
            return "connect time-out";
        case SocketError::ReadTimeout:
            return "read time-out";
        case SocketError::WriteTimeout:
            return "write time-out";
        case SocketError::ClosedByPeer:
            return "closed by peer";
        case SocketError::IoError:
            return "input/output error";
    }
    return "unknown";
}

AsyncTcpSocket::AsyncTcpSocket(AsyncTcpSocketDelegate* delegate)
    : delegate_(delegate), alive_(std::make_shared<int>(0)) {}

AsyncTcpSocket::~AsyncTcpSocket() {
    alive_.reset();
    // Notifiers go before the descriptor they watch.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool AsyncTcpSocket::connectToHost(std::string_view address, std::uint16_t port, double timeoutSeconds) {
    // A socket serves one connection, since Closed never returns to Idle. A start that returns
    // false leaves it Idle, so another address may be tried on it.
    if (state_ != State::Idle || address.empty()) {
        return false;
    }
    // Dotted IPv4 only in its strict form (inet_pton): getaddrinfo would take "10.1.2" or octal parts.
    std::string text(address);
    in_addr v4{};
    addrinfo hints{};
    // Whatever is not strict IPv4 is parsed as IPv6: "10.1.2" gets AF_INET6 and getaddrinfo
    // rejects it. AI_NUMERICHOST rules out a name lookup, which would block the loop, so host
    // names return false.
    hints.ai_family = ::inet_pton(AF_INET, text.c_str(), &v4) == 1 ? AF_INET : AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(text.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);

    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        return false;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    // errno is saved at once, before another call can overwrite it. EINPROGRESS is the usual
    // result of a non-blocking connect.
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && err != EINPROGRESS && err != ECONNREFUSED) {
        ::close(fd);
        return false;
    }

    fd_ = fd;
    port_ = port;
    host_ = numericHost(found->ai_addr);
    // Must be set before the branches below: closeWithError() ignores an Idle socket, and the
    // refusal would go unreported.
    state_ = State::Connecting;
    if (rc == 0) {
        finishConnect();
        scheduleProcess();
    } else if (err == ECONNREFUSED) {
        // A refusal is the peer's answer: it comes as a callback like any later one.
        closeWithError(SocketError::ConnectRefused, err);
    } else {
        // The descriptor turns writable when the attempt ends, in success or failure; onWritable()
        // finds out which.
        watchWritable();
        if (timeoutSeconds >= 0) {
            startTimer(connectTimer_, timeoutSeconds, SocketError::ConnectTimeout);
        }
    }
    return true;
}

void AsyncTcpSocket::readData(double timeoutSeconds, std::int64_t tag) {
    if (forbidNewRequests_ || state_ == State::Closed) {
        return;
    }
    // Length 0 stands for whatever has arrived, at least one byte. That is why readDataToLength()
    // turns a length of 0 away.
    reads_.push_back({0, timeoutSeconds, tag});
    scheduleProcess();
}

void AsyncTcpSocket::readDataToLength(std::size_t length, double timeoutSeconds, std::int64_t tag) {
    if (length == 0 || forbidNewRequests_ || state_ == State::Closed) {
        return;
    }
    reads_.push_back({length, timeoutSeconds, tag});
    scheduleProcess();
}

void AsyncTcpSocket::wipeWrite(WriteRequest& w) {
    // What was written may carry credentials (a proxy's CONNECT request): no buffer is released
    // unwiped.
    if (!w.data.empty()) {
        explicit_bzero(w.data.data(), w.data.size());
    }
}

void AsyncTcpSocket::writeData(std::vector<std::uint8_t> data, double timeoutSeconds, std::int64_t tag) {
    if (data.empty() || forbidNewRequests_ || state_ == State::Closed) {
        return;
    }
    writes_.push_back({std::move(data), 0, timeoutSeconds, tag});
    scheduleProcess();
}

void AsyncTcpSocket::disconnect() {
    // Nothing was started, so the delegate hears no disconnect; a later connectToHost() returns
    // false.
    if (state_ == State::Idle) {
        state_ = State::Closed;
        return;
    }
    closeWithError(SocketError::None);
}

void AsyncTcpSocket::disconnectAfterWriting() {
    // Nothing closes here: process() closes once writes_ is empty, and reads still waiting do not
    // hold it up.
    forbidNewRequests_ = true;
    closeAfterWrites_ = true;
    scheduleProcess();
}

void AsyncTcpSocket::disconnectAfterReadingAndWriting() {
    forbidNewRequests_ = true;
    closeAfterWrites_ = true;
    closeAfterReads_ = true;
    scheduleProcess();
}

void AsyncTcpSocket::onWritable() {
    if (state_ == State::Connecting) {
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR holds the outcome of the connect, with 0 for success.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
            err = errno;
        }
        if (err == EINPROGRESS || err == EALREADY) {
            return;
        }
        if (err != 0) {
            closeWithError(err == ECONNREFUSED ? SocketError::ConnectRefused : SocketError::ConnectFailed,
                           err);
            return;
        }
        finishConnect();
        scheduleProcess();
        return;
    }
    if (state_ == State::Connected) {
        flushWrites();
    }
}

void AsyncTcpSocket::watchWritable() {
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { onWritable(); });
}

// Only marks the connection for reporting; the caller must schedule process() afterwards.
void AsyncTcpSocket::finishConnect() {
    state_ = State::Connected;
    connectedToReport_ = true;
    if (connectTimer_) {
        connectTimer_->stop();
    }
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        host_ = numericHost(reinterpret_cast<const sockaddr*>(&peer));
    }
    // Missing only when connect() succeeded at once. Otherwise this runs inside that notifier's
    // own signal, and replacing it would delete it while it is emitting.
    if (!writeNotifier_) {
        watchWritable();
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    updateNotifiers();
}

void AsyncTcpSocket::onReadable() {
    if (state_ != State::Connected) {
        return;
    }
    std::uint8_t chunk[kReadChunk];
    for (int i = 0; i < kReadChunksPerEvent; ++i) {
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            inBuffer_.insert(inBuffer_.end(), chunk, chunk + n);
            // A chunk that is not full means the system had no more for now, which saves a further
            // recv().
            if (static_cast<std::size_t>(n) < sizeof chunk) {
                break;
            }
        } else if (n == 0) {
            // Only noted here, so that process() can complete reads from the buffer before it
            // closes.
            peerClosed_ = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else {
            closeWithError(SocketError::IoError, errno);
            return;
        }
    }
    updateNotifiers();
    scheduleProcess();
}

void AsyncTcpSocket::flushWrites() {
    while (state_ == State::Connected && !writes_.empty()) {
        WriteRequest& w = writes_.front();
        // The timer covers the whole request: it is not restarted when part of the data goes out,
        // and it stops when the request is done.
        if (w.timeout >= 0 && !(writeTimer_ && writeTimer_->isActive())) {
            startTimer(writeTimer_, w.timeout, SocketError::WriteTimeout);
        }
        ssize_t n = ::send(fd_, w.data.data() + w.done, w.data.size() - w.done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The system's buffer is full. The request stays at the front, and the write
                // notifier resumes it at w.done.
                break;
            }
            closeWithError(SocketError::IoError, errno);
            return;
        }
        // If 6 of 10 bytes are taken, done becomes 6 and the next turn sends the remaining 4.
        w.done += static_cast<std::size_t>(n);
        if (w.done == w.data.size()) {
            wroteTags_.push_back(w.tag);
            wipeWrite(w);
            writes_.pop_front();
            if (writeTimer_) {
                writeTimer_->stop();
            }
            scheduleProcess();
        }
    }
    updateNotifiers();
}

void AsyncTcpSocket::updateNotifiers() {
    if (readNotifier_) {
        // With no read queued, a buffer just below 1 MiB still allows one more event of up to 1
        // MiB, so it can approach 2 MiB before reading pauses. A queued read lifts the limit, or a
        // longer length could never be reached.
        readNotifier_->setEnabled(state_ == State::Connected && !peerClosed_ &&
                                  (!reads_.empty() || inBuffer_.size() < kUnrequestedLimit));
    }
    if (writeNotifier_) {
        // A connected socket is writable nearly all the time, so an enabled notifier with nothing
        // to send would keep the loop spinning.
        writeNotifier_->setEnabled(state_ == State::Connecting ||
                                   (state_ == State::Connected && !writes_.empty()));
    }
}

void AsyncTcpSocket::startTimer(std::unique_ptr<QTimer>& timer, double seconds, SocketError error) {
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The error is bound when the timer is first made, so a given timer must be passed the
        // same error each time.
        QObject::connect(timer.get(), &QTimer::timeout, [this, error] { closeWithError(error); });
    }
    timer->start(toMilliseconds(seconds));
}

void AsyncTcpSocket::closeWithError(SocketError error, int err) {
    // The first close wins: a later error neither replaces error_ nor causes a second report.
    if (state_ == State::Closed || state_ == State::Idle) {
        return;
    }
    state_ = State::Closed;
    error_ = error;
    errno_ = err;
    // This may run inside a notifier's or timer's own signal: stop them here, delete them with the socket.
    for (auto* timer : {connectTimer_.get(), readTimer_.get(), writeTimer_.get()}) {
        if (timer != nullptr) {
            timer->stop();
        }
    }
    if (readNotifier_) {
        readNotifier_->setEnabled(false);
    }
    if (writeNotifier_) {
        writeNotifier_->setEnabled(false);
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    reads_.clear();
    for (auto& w : writes_) {
        wipeWrite(w);
    }
    writes_.clear();
    inBuffer_.clear();
    // If the connect has not been reported yet, the delegate hears only the disconnect.
    connectedToReport_ = false;
    disconnectToReport_ = true;
    scheduleProcess();
}

void AsyncTcpSocket::scheduleProcess() {
    // Events that come before the pass runs share it. The posted task can outlive the socket,
    // hence the weak pointer.
    if (processPosted_) {
        return;
    }
    processPosted_ = true;
    std::weak_ptr<int> alive = alive_;
    postToMain([this, alive] {
        if (alive.lock()) {
            process();
        }
    });
}

// 0 means the read cannot complete yet. For a length of 8, 5 buffered bytes give 0 and 20 give 8,
// leaving 12 for later reads.
std::size_t AsyncTcpSocket::readableLength(const ReadRequest& r) const {
    if (r.length == 0) {
        return inBuffer_.size();
    }
    return inBuffer_.size() >= r.length ? r.length : 0;
}

void AsyncTcpSocket::process() {
    // Cleared first, so that requests made inside the callbacks below can post another pass.
    processPosted_ = false;
    // Kept on the stack, because alive_ itself cannot be read once a callback has deleted the
    // socket.
    std::weak_ptr<int> alive = alive_;
    auto gone = [&alive] { return alive.expired(); };

    if (connectedToReport_) {
        connectedToReport_ = false;
        delegate_->onSocketDidConnectToHost(*this, host_, port_);
        if (gone()) {
            return;
        }
    }
    // The state is tested on each turn because a callback may close the socket; tags left by then
    // are not reported.
    while (!wroteTags_.empty() && state_ != State::Closed) {
        std::int64_t tag = wroteTags_.front();
        wroteTags_.pop_front();
        delegate_->onSocketDidWriteData(*this, tag);
        if (gone()) {
            return;
        }
    }
    while (state_ == State::Connected && !reads_.empty()) {
        ReadRequest r = reads_.front();
        std::size_t n = readableLength(r);
        if (n == 0) {
            break;
        }
        // The request and its bytes leave the queues before the callback, which may queue reads,
        // close or delete the socket. The timer stops too, so the next read gets its full time.
        reads_.pop_front();
        if (readTimer_) {
            readTimer_->stop();
        }
        std::vector<std::uint8_t> data(inBuffer_.begin(), inBuffer_.begin() + static_cast<std::ptrdiff_t>(n));
        inBuffer_.erase(inBuffer_.begin(), inBuffer_.begin() + static_cast<std::ptrdiff_t>(n));
        delegate_->onSocketDidReadData(*this, data, r.tag);
        if (gone()) {
            return;
        }
    }
    if (state_ == State::Connected) {
        if (peerClosed_) {
            // Whatever the peer sent before closing has been handed out above.
            closeWithError(SocketError::ClosedByPeer);
        } else if (closeAfterWrites_ && writes_.empty() && (!closeAfterReads_ || reads_.empty())) {
            closeWithError(SocketError::None);
        } else {
            if (!reads_.empty() && reads_.front().timeout >= 0 && !(readTimer_ && readTimer_->isActive())) {
                startTimer(readTimer_, reads_.front().timeout, SocketError::ReadTimeout);
            }
            // Sends what was queued while connecting or since the last pass, without waiting for a
            // writable event.
            flushWrites();
            updateNotifiers();
        }
    }
    // Tested afresh, so a close made just above is reported in this same pass; the pass that the
    // close posted then finds the flag cleared.
    if (state_ == State::Closed && disconnectToReport_) {
        disconnectToReport_ = false;
        processPosted_ = true;  // nothing more is scheduled for a closed socket
        if (error_ != SocketError::None) {
            delegate_->onSocketWillDisconnectWithError(*this, error_);
            if (gone()) {
                return;
            }
        }
        // Must stay the last step, as the delegate may delete the socket here.
        delegate_->onSocketDidDisconnect(*this);
    }
}
