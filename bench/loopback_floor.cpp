// The floor under anything that talks to the simulated broker: one small request and its answer over
// a TCP connection on the loopback interface. bench/run multiplies it by a start-up's round trips.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <thread>

namespace {

// Times a 64-byte message sent to an echo thread and read back over one TCP connection that stays
// open for the whole run. The benchmark thread writes then reads while the echo thread reads then
// writes, both through the same helper, which loops until all 64 bytes have moved because TCP may
// split them. A zero or negative result ends the loop on either side.
bool exchange(int fd, std::array<char, 64>& buffer, bool write) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = write ? ::send(fd, buffer.data() + done, buffer.size() - done, MSG_NOSIGNAL)
                                : ::recv(fd, buffer.data() + done, buffer.size() - done, 0);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void BM_LoopbackRoundTrip(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free port; getsockname writes it back into address, which
    // connect uses below.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback listener");
        ::close(listener);
        return;
    }
    std::thread echo([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        std::array<char, 64> buffer{};
        while (peer >= 0 && exchange(peer, buffer, false) && exchange(peer, buffer, true)) {
        }
        if (peer >= 0)
            ::close(peer);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Nagle's algorithm could hold back a small write while earlier data is unacknowledged, adding
    // waiting time to the figure.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no loopback connection");
    } else {
        std::array<char, 64> buffer{};
        for (auto _ : state) {
            if (!exchange(fd, buffer, true) || !exchange(fd, buffer, false)) {
                state.SkipWithError("loopback connection lost");
                break;
            }
        }
    }
    ::close(fd);
    // Closing fd first makes the echo thread's recv return 0, which ends its loop and lets the
    // join finish.
    echo.join();
    ::close(listener);
}
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

}  // namespace
