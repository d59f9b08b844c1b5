/*
 * Collects facts about the machine and packs them into one semicolon-separated text for a login
 * request. gatherTerminalFacts pulls raw texts through the TerminalSources interface and hands
 * them to small parsers, so the parsing itself never touches the system; GetMachinInfo then joins
 * the facts with the version numbers. A source that fails yields an empty text or 0, and the
 * gathering carries on with that place left empty. gatherTerminalFactsAsync does the blocking part
 * on a detached thread and posts the result to the main loop, where a flag shared with the request
 * handle decides whether the callback runs.
 */
#include "trade/TerminalInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/ChildProcess.h"
#include "platform/HttpGet.h"
#include "platform/RunLoop.h"
#include "runtime/TextCodec.h"

namespace {

constexpr double kToolTimeoutSeconds = 2.0;
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// Removes blanks inside the text as well as at its ends; tool output and /sys files normally end
// in a newline that must not reach the joined string.
std::string withoutBlanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    return text;
}

// The value after "key<blanks>:" on the first line that starts with the key.
std::string procValue(const std::string& text, const std::string& key) {
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline makes find return npos; min turns that into the text's
        // size, so at then steps past the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        const std::size_t colon = line.find(':', key.size());
        // Only blanks may stand between key and colon: "model name\t: X" matches the key "model
        // name", but not a key "model", because "n" comes before the colon.
        if (colon == std::string::npos || line.find_first_not_of(" \t", key.size()) != colon) {
            continue;
        }
        // The first matching line decides: if nothing follows its colon the result is empty, and
        // later lines are not tried.
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

// The text between the marker and the next stop character; empty when either is missing.
std::string textAfter(const std::string& page, const std::string& marker, char stop) {
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + marker.size();
    const std::size_t end = page.find(stop, from);
    return end == std::string::npos ? std::string() : page.substr(from, end - from);
}

// The interface that the trade requests name too: one rule for both.
std::string macAddress(TerminalSources& sources) {
    const auto primary = primaryNetworkInterface(sources.networkInterfaces());
    return primary ? hardwareAddressText(primary->hardwareAddress, ":") : std::string();
}

std::string diskSerial(TerminalSources& sources) {
    // Directory order is not fixed, so the names are sorted to pick the same disk on each run;
    // with "sdb" and "sda" both present, "sda" is asked first.
    auto names = sources.listDirectory("/sys/block");
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram") ||
            name.starts_with("sr") || name.starts_with("dm-")) {
            continue;
        }
        // Drivers publish the serial in different places: NVMe disks under device, virtio disks
        // directly in the block folder. A disk with neither passes the turn to the next name.
        for (const char* file : {"/device/serial", "/serial"}) {
            const std::string serial = withoutBlanks(sources.readFile("/sys/block/" + name + file));
            if (!serial.empty()) {
                return serial;
            }
        }
    }
    return {};
}

std::string publicIp(TerminalSources& sources, const TerminalInfoSettings& settings, std::size_t& received) {
    if (settings.ipPageUrl.empty()) {
        return {};
    }
    const std::string first =
        sources.fetch(settings.ipPageUrl, settings.timeoutSeconds, settings.maxPageBytes);
    // Counted before the page is examined, so the traffic total includes pages that lead to no
    // address.
    received += first.size();
    // The markers searched for are UTF-8 literals, so the GB18030 page must be converted first or
    // the Chinese one would not match.
    const std::string second = terminal_info::frameAddress(gb18030ToUtf8(first));
    if (second.empty() || !terminal_info::allowedAddress(second, settings.ipPageHosts)) {
        return {};
    }
    const std::string page = sources.fetch(second, settings.timeoutSeconds, settings.maxPageBytes);
    received += page.size();
    return terminal_info::publicIpFromPage(gb18030ToUtf8(page));
}

class SystemTerminalSources : public TerminalSources {
public:
    std::string readFile(const std::string& path) override {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        char buffer[4096];
        // Files in /proc report no useful size, so reading goes on to the end or the cap. The cap
        // is 256 full buffers, so the text never exceeds 1 MiB.
        while (in && text.size() < kMaxFileBytes) {
            in.read(buffer, sizeof buffer);
            // The last, short read sets the stream's fail state but still delivers bytes; gcount
            // tells how many, and they are appended before the loop tests the stream again.
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
        }
        return text;
    }
    std::vector<std::string> listDirectory(const std::string& path) override {
        std::vector<std::string> names;
        try {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                names.push_back(entry.path().filename().string());
            }
        } catch (const std::exception&) {
            // a missing or unreadable folder gives what was listed so far
        }
        return names;
    }
    std::string runTool(const std::string& program, const std::vector<std::string>& args) override {
        const auto result = runChildProcess(program, args, kToolTimeoutSeconds);
        // Output of a tool that exits with an error is dropped, even if it printed something.
        return result.exitCode == 0 ? result.output : std::string();
    }
    std::string fetch(const std::string& url, double timeoutSeconds, std::size_t maxBytes) override {
        const HttpResponse response = httpGet(url, timeoutSeconds, maxBytes);
        // Any status but 200 counts as no page, which keeps the text of an error page away from
        // the parsers.
        if (!response.ok || response.status != 200) {
            return {};
        }
        return {response.body.begin(), response.body.end()};
    }
    std::vector<NetworkInterface> networkInterfaces() override { return listNetworkInterfaces(); }
    std::vector<std::string> ipv4Addresses() override {
        std::vector<std::string> out;
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) {
            return out;
        }
        for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            // getifaddrs may list an interface without an address, so the null test has to come
            // before the family is read.
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
                continue;
            }
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
                out.emplace_back(text);
            }
        }
        freeifaddrs(list);
        return out;
    }
    std::string hostName() override {
        char name[256] = {};
        // A truncated host name may come back without a terminator; the zeroed array and the one
        // byte held back guarantee one.
        return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
    }
    std::string userFullName() override {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        // A user without a record gives return value 0 and a null found, so both are tested. The
        // record's strings live in buffer and must be copied before it goes away.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
            return {};
        }
        // The full name is the first comma-separated part of the comment field.
        std::string gecos = found->pw_gecos != nullptr ? found->pw_gecos : "";
        // "Desk 4,Room 2" gives "Desk 4"; a field of commas alone gives an empty text, and the
        // login name is used instead.
        gecos = gecos.substr(0, gecos.find(','));
        return !gecos.empty() ? gecos : std::string(found->pw_name != nullptr ? found->pw_name : "");
    }
    std::string systemName() override {
        utsname names{};
        return uname(&names) == 0 ? std::string(names.sysname) : std::string();
    }
    std::string systemRelease() override {
        utsname names{};
        return uname(&names) == 0 ? std::string(names.release) : std::string();
    }
    std::uint32_t processorCount() override {
        // Counts the configured processors, including those currently offline; sysconf's -1
        // becomes 0.
        const long count = sysconf(_SC_NPROCESSORS_CONF);
        return count > 0 ? static_cast<std::uint32_t>(count) : 0;
    }
};

}  // namespace

std::unique_ptr<TerminalSources> makeSystemTerminalSources() {
    return std::make_unique<SystemTerminalSources>();
}

namespace terminal_info {

std::string joinLocalIps(const std::vector<std::string>& addresses) {
    std::string out;
    for (const auto& address : addresses) {
        if (address.empty() || address == "127.0.0.1") {
            continue;
        }
        // The comma goes in front of each address but the first, so skipped entries leave no stray
        // separators: loopback, a, b gives "a,b".
        out += out.empty() ? address : "," + address;
    }
    return out;
}

std::int32_t memoryGiBFromMeminfo(const std::string& meminfo) {
    const std::string value = procValue(meminfo, "MemTotal");
    std::uint64_t kib = 0;
    std::size_t i = 0;
    // The bound stops the digits before the 64-bit value can overflow: the last step starts below
    // 2^50 and so ends below 2^54.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9' && kib < (1ULL << 50); ++i) {
        kib = kib * 10 + static_cast<std::uint64_t>(value[i] - '0');
    }
    if (i == 0) {
        return 0;
    }
    // Rounds down: 16318412 kB is about 15.56 GiB and gives 15. The clamp is needed because the
    // largest value the loop lets through would not fit 32 bits.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(kib / (1024 * 1024), 0x7FFFFFFF));
}

std::string cpuBrandFromCpuinfo(const std::string& cpuinfo) {
    // The file repeats this line for each logical processor; the first one is taken, and a file
    // without it gives an empty brand.
    return procValue(cpuinfo, "model name");
}

std::string frameAddress(const std::string& pageUtf8) {
    // The match is literal: an iframe with another attribute before src is not found.
    return textAfter(pageUtf8, "iframe src=\"", '"');
}

std::string publicIpFromPage(const std::string& pageUtf8) {
    return textAfter(pageUtf8, "您的IP是：[", ']');
}

bool allowedAddress(const std::string& url, const std::vector<std::string>& hosts) {
    std::size_t start = 0;
    if (url.rfind("http://", 0) == 0) {
        start = 7;
    } else if (url.rfind("https://", 0) == 0) {
        start = 8;
    } else {
        return false;
    }
    const std::size_t end = url.find_first_of(":/?#", start);
    const std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) {
        return false;
    }
    std::string host = authority;
    // The host is lowered but the list entries are not, so an entry in hosts must be lower case to
    // match. An empty list refuses every address.
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return !host.empty() && std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

}  // namespace terminal_info

// Asks the sources one after another on the calling thread; the address lookup alone may use its
// page timeout twice, 16 seconds with the default settings.
TerminalFacts gatherTerminalFacts(TerminalSources& sources, const TerminalInfoSettings& settings) {
    TerminalFacts facts;
    // Asks for the UUID of the file system mounted at the root, without a heading line.
    facts.volumeId = withoutBlanks(sources.runTool("findmnt", {"-no", "UUID", "/"}));
    facts.diskSerial = diskSerial(sources);
    facts.localIps = terminal_info::joinLocalIps(sources.ipv4Addresses());
    facts.publicIp = publicIp(sources, settings, facts.pageBytes);
    facts.hostName = sources.hostName();
    facts.userName = sources.userFullName();
    facts.memoryGiB = terminal_info::memoryGiBFromMeminfo(sources.readFile("/proc/meminfo"));
    facts.cpuBrand = terminal_info::cpuBrandFromCpuinfo(sources.readFile("/proc/cpuinfo"));
    facts.cpuCount = sources.processorCount();
    facts.osType = sources.systemName();
    facts.osRelease = sources.systemRelease();
    facts.macAddress = macAddress(sources);
    return facts;
}

std::string GetMachinInfo(const TerminalFacts& f, const TerminalVersions& v) {
    // Each half falls back on its own: with only fversion set to "3", the text ends in "3.56".
    const std::string fversion = !v.fversion_mac.empty() ? v.fversion_mac
                                 : !v.fversion.empty()   ? v.fversion
                                                         : "2";
    const std::string assversion = !v.assversion_mac.empty() ? v.assversion_mac
                                   : !v.assversion.empty()   ? v.assversion
                                                             : "56";
    // "OS X " stays: the server reads the system place by it.
    std::string text = "5;" + f.localIps + ";" + f.hostName + ";" + f.userName + ";" +
                       std::to_string(f.memoryGiB) + " GB;" + f.cpuBrand + "*" + std::to_string(f.cpuCount) +
                       ";;OS X " + f.osType + " " + f.osRelease + ";" + f.publicIp + ";" + f.macAddress +
                       ";" + f.diskSerial + ";;" + f.volumeId + ";" + fversion + "." + assversion;
    // The request body cannot carry these (a "&" in a user's full name would end the field and the
    // login would be refused), so they become blanks.
    for (char& c : text) {
        // The cast matters where char is signed: bytes of UTF-8 names from 0x80 up would be
        // negative, count as below 0x20 and be blanked.
        if (c == '&' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

// Owned jointly by the handle and the worker's closures, so the flag outlives whichever goes
// first.
struct TerminalInfoRequest::State {
    std::atomic<bool> cancelled{false};
};

TerminalInfoRequest::~TerminalInfoRequest() {
    // Does not wait for the thread. Dropping the handle on the main loop means it cannot fall
    // between the flag's test and the call of done.
    state->cancelled = true;
}

// The caller must keep the returned handle: discarding it at once cancels the callback.
std::unique_ptr<TerminalInfoRequest> gatherTerminalFactsAsync(
    std::shared_ptr<TerminalSources> sources, TerminalInfoSettings settings,
    std::function<void(const TerminalFacts&)> done) {
    auto request = std::make_unique<TerminalInfoRequest>();
    request->state = std::make_shared<TerminalInfoRequest::State>();
    // The thread is detached and may outlast the caller, so it owns what it uses; mutable lets it
    // move done onward.
    std::thread([state = request->state, sources = std::move(sources), settings = std::move(settings),
                 done = std::move(done)]() mutable {
        TerminalFacts facts = gatherTerminalFacts(*sources, settings);
        postToMain([state, facts = std::move(facts), done = std::move(done)] {
            // Tested when the posted closure runs, so a handle dropped while the closure is still
            // queued also counts.
            if (!state->cancelled) {
                done(facts);
            }
        });
    }).detach();
    return request;
}
