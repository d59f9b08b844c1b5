// Reads arbitrary bytes as the quote-parameter and column-layout files are read (whole, or else as
// far as they read), and checks that such a file as written, cut anywhere, keeps only what it held:
// each parameter as written or its default, the columns before the cut.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config/Archiving.h"
#include "config/CacheRecords.h"
#include "config/GridCellInfo.h"
#include "config/ParamRecords.h"

namespace {

constexpr std::string_view kParamsKey = "ClientHqParamInfo";
constexpr std::string_view kColumnsKey = "ClientGridCellInfo";

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// As the cache reads its settings files.
std::optional<ArchiveDecoder> readSettings(std::string_view text, std::string_view className,
                                           std::string_view rootKey) {
    std::optional<ArchiveDecoder> root = parseKeyedArchive(text, className, rootKey);
    return root ? std::move(root) : salvageKeyedArchive(text, className, rootKey);
}

// The ends at which a written file is cut: a few dozen, placed after the input's length so that
// every end is tried over many inputs.
std::vector<std::size_t> cuts(const std::string& written, std::size_t inputSize) {
    std::vector<std::size_t> ends;
    const std::size_t step = std::max<std::size_t>(1, written.size() / 32);
    for (std::size_t end = inputSize % step; end < written.size(); end += step) {
        ends.push_back(end);
    }
    return ends;
}

std::array<std::int64_t, HqParamInfo::kArchivedMembers> membersOf(const HqParamInfo& p) {
    return {p.bautocheckfast(),   p.bautorefreshhq(), p.nhqrefreshspan(),
            p.nsortrefreshspan(), p.nfontsize(),      p.njylockspan()};
}

// Defaults that differ from every member of `p`, so that a kept member and a default tell apart
// (the lock span, never below 1 once read, stays above it).
HqParamInfo otherThan(const HqParamInfo& p) {
    const auto other = [](std::int32_t v) {
        return v == std::numeric_limits<std::int32_t>::max() ? v - 1 : v + 1;
    };
    HqParamInfo defaults;
    defaults.setBautocheckfast(!p.bautocheckfast());
    defaults.setBautorefreshhq(!p.bautorefreshhq());
    defaults.setNhqrefreshspan(other(p.nhqrefreshspan()));
    defaults.setNsortrefreshspan(other(p.nsortrefreshspan()));
    defaults.setNfontsize(other(p.nfontsize()));
    defaults.setNjylockspan(other(p.njylockspan()));
    return defaults;
}

void checkParams(std::string_view text) {
    std::optional<ArchiveDecoder> root = readSettings(text, HqParamInfo::kArchiveClass, kParamsKey);
    if (!root) {
        return;
    }
    std::size_t unread = 0;
    const HqParamInfo read = HqParamInfo::salvageWithCoder(*root, HqParamInfo(), unread);
    check(unread <= HqParamInfo::kArchivedMembers);

    const std::string written = keyedArchiveText(archiveOf(read), kParamsKey);
    const auto whole = membersOf(read);
    const auto defaults = membersOf(otherThan(read));
    for (std::size_t end : cuts(written, text.size())) {
        std::optional<ArchiveDecoder> cut =
            salvageKeyedArchive(written.substr(0, end), HqParamInfo::kArchiveClass, kParamsKey);
        if (!cut) {
            continue;
        }
        std::size_t lost = 0;
        const auto part = membersOf(HqParamInfo::salvageWithCoder(*cut, otherThan(read), lost));
        std::size_t defaulted = 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
            check(part[i] == whole[i] || part[i] == defaults[i]);
            defaulted += part[i] == defaults[i] ? 1 : 0;
        }
        check(lost == defaulted);
    }
}

void checkColumns(std::string_view text) {
    std::optional<ArchiveDecoder> root = readSettings(text, gridCellInfoForCache::kArchiveClass, kColumnsKey);
    if (!root) {
        return;
    }
    std::size_t dropped = 0;
    const gridCellInfoForCache read = gridCellInfoForCache::salvageWithCoder(*root, dropped);
    if (root->failed()) {
        return;  // the column list is no list: the cache keeps nothing
    }

    const std::string written = keyedArchiveText(archiveOf(read), kColumnsKey);
    const std::vector<GridCellInfo> whole = read.gridCellInfoArray().value_or(std::vector<GridCellInfo>());
    for (std::size_t end : cuts(written, text.size())) {
        std::optional<ArchiveDecoder> cut =
            salvageKeyedArchive(written.substr(0, end), gridCellInfoForCache::kArchiveClass, kColumnsKey);
        if (!cut) {
            continue;
        }
        std::size_t lost = 0;
        const gridCellInfoForCache part = gridCellInfoForCache::salvageWithCoder(*cut, lost);
        const std::vector<GridCellInfo> columns =
            part.gridCellInfoArray().value_or(std::vector<GridCellInfo>());
        // At most the column the cut went through is lost.
        check(!cut->failed() && lost <= 1 && columns.size() <= whole.size() &&
              std::equal(columns.begin(), columns.end(), whole.begin()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkParams(text);
    checkColumns(text);
    return 0;
}
