#pragma once
// The socket of one connection. Opening tries the resolver's answer, else (no answer) the NAT64 form
// of a dotted quad and then the quad itself. A socket that is replaced or dropped reports nothing more
// to the owner, and is destroyed from the run loop, since dropping may happen inside one of its own
// callbacks. Main run loop only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/NetTransport.h"

class SocketSlot {
public:
    // The transport must outlive the slot; the owner hears the current socket's callbacks.
    SocketSlot(NetTransport& transport, NetSocketDelegate& owner);
    ~SocketSlot();
    SocketSlot(const SocketSlot&) = delete;
    SocketSlot& operator=(const SocketSlot&) = delete;

    // Drops any socket and starts a new one connecting to host:port; false when no attempt could
    // start (the slot is then empty).
    bool open(const std::string& host, std::uint16_t port, int timeoutSeconds);
    void drop();
    bool isOpen() const { return socket_ != nullptr; }
    void write(std::vector<std::uint8_t> bytes);
    void readMore();
    // Closes the current socket; the owner hears onSocketDisconnect.
    void disconnect();

private:
    struct Link : NetSocketDelegate {
        Link(SocketSlot& s, std::uint64_t g, std::weak_ptr<char> a)
            : slot(s), generation(g), alive(std::move(a)) {}
        void onSocketConnect(const std::string& host, std::uint16_t port) override;
        void onSocketRead(std::span<const std::uint8_t> data) override;
        void onSocketDisconnect() override;
        void onSocketConnectRefused() override;
        bool current() const;
        SocketSlot& slot;
        std::uint64_t generation;
        std::weak_ptr<char> alive;
    };

    std::unique_ptr<NetSocket> newSocket();

    NetTransport& transport_;
    NetSocketDelegate& owner_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<NetSocket> socket_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
