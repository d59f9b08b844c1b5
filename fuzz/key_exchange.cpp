// The trade server's key-exchange texts and the public-address pages as a peer could send them: the
// server key text, the pass phrase message and the page markers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "trade/RuvT2EE.h"
#include "trade/TerminalInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const RuvT2EE t2ee;
    // A 512-bit client key keeps the runs short where the server key passes every check.
    t2ee.GetSecrityKey(512, text);
    t2ee.GetDeskey(text);
    terminal_info::frameAddress(text);
    terminal_info::publicIpFromPage(text);
    terminal_info::allowedAddress(text, {"ip.example"});
    terminal_info::memoryGiBFromMeminfo(text);
    terminal_info::cpuBrandFromCpuinfo(text);
    return 0;
}
