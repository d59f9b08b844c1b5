#pragma once
// The terminal information string of the login and relogin requests (field F1292): local addresses,
// host and user name, memory, processor, system, public address, link-layer address, disk serial and
// volume identifier, and the broker's program versions. Gathering reads /proc, /sys and standard
// tools and may fetch two web pages, so it runs on a worker thread, never on the main loop. None of
// these identifiers is ever logged.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NetworkInterfaces.h"

// Where the public address is looked up. The first page names the second in an embedded frame; the
// second is fetched only over http(s) from one of the allowed hosts.
struct TerminalInfoSettings {
    std::string ipPageUrl;                 // empty: no lookup
    std::vector<std::string> ipPageHosts;  // hosts the second address may name
    double timeoutSeconds = 8.0;           // per page
    std::size_t maxPageBytes = 64 * 1024;  // a longer page is dropped
};

// The raw sources, one call each; the system implementation below, fakes in tests. Every call may
// fail with the empty text (or 0).
class TerminalSources {
public:
    virtual ~TerminalSources() = default;
    virtual std::string readFile(const std::string& path) = 0;
    virtual std::vector<std::string> listDirectory(const std::string& path) = 0;
    virtual std::string runTool(const std::string& program, const std::vector<std::string>& args) = 0;
    // The page as received (GB18030), empty on failure.
    virtual std::string fetch(const std::string& url, double timeoutSeconds, std::size_t maxBytes) = 0;
    virtual std::vector<std::string> ipv4Addresses() = 0;  // in enumeration order
    // The interfaces with a link-layer entry, in the system's order; none unless overridden.
    virtual std::vector<NetworkInterface> networkInterfaces() { return {}; }
    virtual std::string hostName() = 0;
    virtual std::string userFullName() = 0;
    virtual std::string systemName() = 0;     // e.g. "Linux"
    virtual std::string systemRelease() = 0;  // e.g. "6.1.0-18-amd64"
    virtual std::uint32_t processorCount() = 0;
};

std::unique_ptr<TerminalSources> makeSystemTerminalSources();

// The gathered values, in the order of the string's places.
struct TerminalFacts {
    std::string localIps;
    std::string hostName;
    std::string userName;
    std::int32_t memoryGiB = 0;
    std::string cpuBrand;
    std::uint32_t cpuCount = 0;
    std::string osType;
    std::string osRelease;
    std::string publicIp;
    std::string macAddress;
    std::string diskSerial;
    std::string volumeId;
    std::size_t pageBytes = 0;  // received by the public-address lookup, for the traffic counters
};

// The broker configuration's versions: the first non-empty of the Mac-specific and the plain one,
// else "2" and "56".
struct TerminalVersions {
    std::string fversion, fversion_mac, assversion, assversion_mac;
};

namespace terminal_info {
// Pure readers of the sources' texts.
std::string joinLocalIps(const std::vector<std::string>& addresses);
std::int32_t memoryGiBFromMeminfo(const std::string& meminfo);
std::string cpuBrandFromCpuinfo(const std::string& cpuinfo);
std::string frameAddress(const std::string& pageUtf8);
std::string publicIpFromPage(const std::string& pageUtf8);
// True for an http(s) address whose host is one of hosts.
bool allowedAddress(const std::string& url, const std::vector<std::string>& hosts);
}  // namespace terminal_info

// Blocking: call on a worker thread.
TerminalFacts gatherTerminalFacts(TerminalSources& sources, const TerminalInfoSettings& settings);
// The string: "5;ips;host;user;N GB;cpu*count;;OS X type release;public;mac;serial;;volume;fv.av".
std::string GetMachinInfo(const TerminalFacts& facts, const TerminalVersions& versions);

// Gathers on a thread of its own and hands the facts to done on the main loop. Dropping the returned
// handle before then means done never runs; the thread finishes by itself.
class TerminalInfoRequest {
public:
    ~TerminalInfoRequest();
    struct State;
    std::shared_ptr<State> state;
};
std::unique_ptr<TerminalInfoRequest> gatherTerminalFactsAsync(std::shared_ptr<TerminalSources> sources,
                                                              TerminalInfoSettings settings,
                                                              std::function<void(const TerminalFacts&)> done);
