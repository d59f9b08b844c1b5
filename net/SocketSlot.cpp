/*
 * Keeps one current socket for an owner and filters its callbacks through a link stamped with a
 * generation number. Dropping raises the number, which silences the old link at once, while the
 * old socket waits for the run loop to destroy it. Opening drops first and then tries addresses;
 * writes, reads and closes do nothing on an empty slot.
 */
#include "net/SocketSlot.h"

#include "platform/Resolver.h"

bool SocketSlot::Link::current() const {
    // The token is tested first: once the slot is gone, slot.generation_ must not be read.
    return alive.lock() && generation == slot.generation_;
}

void SocketSlot::Link::onSocketConnect(const std::string& host, std::uint16_t port) {
    if (current()) {
        slot.owner_.onSocketConnect(host, port);
    }
}

void SocketSlot::Link::onSocketRead(std::span<const std::uint8_t> data) {
    if (current()) {
        slot.owner_.onSocketRead(data);
    }
}

void SocketSlot::Link::onSocketDisconnect() {
    if (current()) {
        slot.owner_.onSocketDisconnect();
    }
}

void SocketSlot::Link::onSocketConnectRefused() {
    if (current()) {
        slot.owner_.onSocketConnectRefused();
    }
}

SocketSlot::SocketSlot(NetTransport& transport, NetSocketDelegate& owner)
    : transport_(transport), owner_(owner) {}

SocketSlot::~SocketSlot() {
    alive_.reset();
    // The socket goes before the link, because it was created with a reference to the link as its
    // delegate.
    socket_.reset();
    link_.reset();
}

std::unique_ptr<NetSocket> SocketSlot::newSocket() {
    drop();
    link_ = std::make_unique<Link>(*this, generation_, alive_);
    return transport_.createSocket(*link_);
}

void SocketSlot::drop() {
    // The first open() raises 0 to 1 and its link carries 1; the next drop makes it 2, so
    // current() fails for that link.
    ++generation_;
    if (socket_ || link_) {
        auto old = std::make_shared<std::pair<std::unique_ptr<NetSocket>, std::unique_ptr<Link>>>(
            std::move(socket_), std::move(link_));
        // The task owns the pair, so the link is still there while the socket is being destroyed.
        transport_.callSoon([old]() mutable { old->first.reset(); });
    }
}

bool SocketSlot::open(const std::string& host, std::uint16_t port, int timeoutSeconds) {
    socket_ = newSocket();
    const std::string answer = transport_.getProperIPWithAddress(host, port);
    bool started = false;
    if (!answer.empty()) {
        started = socket_->connectTo(answer, port, timeoutSeconds);
    } else if (const auto synthesised = nat64Address(host)) {
        // No lookup answer: an IPv6-only network may still reach the IPv4 literal through NAT64.
        started = socket_->connectTo(*synthesised, port, timeoutSeconds);
        if (!started) {
            socket_ = newSocket();
            started = socket_->connectTo(host, port, timeoutSeconds);
        }
    }
    if (!started) {
        drop();
    }
    return started;
}

void SocketSlot::write(std::vector<std::uint8_t> bytes) {
    if (socket_) {
        socket_->write(std::move(bytes));
    }
}

void SocketSlot::readMore() {
    if (socket_) {
        socket_->readMore();
    }
}

void SocketSlot::disconnect() {
    if (socket_) {
        socket_->disconnect();
    }
}
