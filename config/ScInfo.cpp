/*
 * Turns the text of a market table into rows and finds the row that fits a security code. Loading
 * reads the whole file, turns away text with non-ASCII bytes, and hands the rest to the parser,
 * which drops the old table before it builds a new one. Lookups depend on two pieces of state, the
 * loaded flag and the row list, and find nothing unless both are set. Rows and table are also
 * written to and read from archives through one member list per class.
 */
#include "config/ScInfo.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "config/Archiving.h"
#include "config/detail/Log.h"
#include "config/detail/TextValues.h"
#include "platform/UserFolders.h"

using namespace config_detail;

namespace {

// parseRow addresses the fields by fixed index up to 16, so this number and its setter calls must
// change together.
constexpr int kFieldsPerRow = 17;

// Pads to at least four digits, so row 7 gives "SC_0007=" and row 12345 gives "SC_12345=". The
// closing "=" keeps one key from matching the start of a longer one.
std::string rowKey(int row) {
    char key[32];
    std::snprintf(key, sizeof key, "SC_%04i=", row);
    return key;
}

// Drops spaces inside the field as well as around it, so " 60 0" becomes "600"; tabs and line ends
// stay.
std::string withoutBlanks(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (char c : field) {
        if (c != ' ') {
            text.push_back(c);
        }
    }
    return text;
}

// The row's fields in file order; false when fewer than 17 are comma-terminated.
bool parseRow(std::string_view text, ScStrucInfo& row) {
    std::string fields[kFieldsPerRow];
    for (std::string& field : fields) {
        const std::size_t comma = text.find(',');
        // The last field needs its comma too. Returning here leaves `row` untouched, because the
        // setters run only after all fields are cut; whatever follows the final comma is ignored.
        if (comma == std::string_view::npos) {
            return false;
        }
        field = withoutBlanks(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    row.setSetcode(textIntValue(fields[0]));
    row.setZqdm(fields[1]);
    row.setNtype(textIntValue(fields[2]));
    row.setNzhlb(textIntValue(fields[3]));
    row.setLbname(fields[4]);
    row.setNxsflag(textIntValue(fields[5]));
    row.setNbz(textIntValue(fields[6]));
    row.setNgzbz(textIntValue(fields[7]));
    row.setJldw(fields[8]);
    row.setNxsdw(textIntValue(fields[9]));
    row.setNzsdw(textIntValue(fields[10]));
    row.setNkcdw(textIntValue(fields[11]));
    row.setNsbdw(textIntValue(fields[12]));
    row.setNsbxx(textIntValue(fields[13]));
    row.setNsbsx(textIntValue(fields[14]));
    row.setFyj(textFloatValue(fields[15]));
    row.setFqbj(textFloatValue(fields[16]));
    return true;
}

}  // namespace

void ScInfo::parseScInfos(std::string_view text) {
    releasescinfos();
    constexpr std::string_view kCount = "SC_NUM=";
    const std::size_t countAt = text.find(kCount);
    // Both the count and the key of row 1 must be present; otherwise the table stays released,
    // with the flag false.
    if (countAt == std::string_view::npos || text.find(rowKey(1)) == std::string_view::npos) {
        return;
    }
    const std::int32_t count = textIntValue(text.substr(countAt + kCount.size()));
    if (count < 1) {
        return;
    }
    // Set before any row is parsed, so a table whose rows all fail is still loaded, with an empty
    // list.
    m_bHasSCStruc_ = true;
    m_scinfos_.emplace();
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string key = rowKey(i);
        const std::size_t keyAt = text.find(key);
        // A gap in the numbering ends the table: with rows 1, 2 and 4 present, row 4 is not read.
        if (keyAt == std::string_view::npos) {
            break;
        }
        const std::size_t start = keyAt + key.size();
        // A count that overstates the rows must not cost the last real row: without the next key
        // the row runs to the end of the text.
        std::size_t end = i < count ? text.find(rowKey(i + 1), start) : std::string_view::npos;
        // The end matters for a short row, which would otherwise complete its 17 fields with
        // commas from the row after it.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ScStrucInfo row;
        // A malformed row is skipped without a placeholder, so list indexes can differ from row
        // numbers: if row 2 fails, row 3 lands at index 1.
        if (parseRow(text.substr(start, end - start), row)) {
            m_scinfos_->push_back(std::move(row));
        }
    }
}

void ScInfo::loadScInfos() {
    // When the bundle lookup yields nothing, the expected path is used, so the failure to open it
    // is logged with a full path.
    loadScInfos(bundleResource("scinfo2", "ini").value_or(bundleResourcesFolder() / "scinfo2.ini"));
}

void ScInfo::loadScInfos(const std::filesystem::path& resource) {
    std::ifstream file(resource, std::ios::binary);
    if (!file) {
        config_detail::logProblem("no market table: cannot read " + resource.string());
        releasescinfos();
        return;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The table is ASCII; anything else is not a table of ours.
    for (unsigned char c : text) {
        // The loop variable is unsigned because a signed char could never reach 0x80.
        if (c >= 0x80) {
            config_detail::logProblem("no market table: " + resource.string() + " is not ASCII text");
            releasescinfos();
            return;
        }
    }
    parseScInfos(text);
}

int ScInfo::GetNowSC(std::string_view code, std::int32_t setcode) const {
    if (!m_bHasSCStruc_ || !m_scinfos_) {
        return -1;
    }
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < m_scinfos_->size(); ++i) {
        const ScStrucInfo& row = (*m_scinfos_)[i];
        // Market -1 switches this filter off, so rows of every market compete on prefix length
        // alone.
        if (setcode != -1 && row.setcode() != setcode) {
            continue;
        }
        // A row without a prefix would match every code; it matches none.
        const std::string& prefix = row.zqdm().value_or(std::string());
        if (prefix.empty() || !code.starts_with(prefix)) {
            continue;
        }
        // Strictly longer, so an earlier row keeps its place on a tie. For code "600123", prefix
        // "60" is taken first and then replaced by "600".
        if (best == -1 || prefix.size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = prefix.size();
        }
    }
    return best;
}

const ScStrucInfo* ScInfo::GetScStructInfo(std::string_view code, std::int32_t setcode) const {
    const int index = GetNowSC(code, setcode);
    if (index < 0 || !m_scinfos_ || static_cast<std::size_t>(index) >= m_scinfos_->size()) {
        return nullptr;
    }
    // Points into the row list, so it must not be kept past a reload, a release or the end of this
    // object.
    return &(*m_scinfos_)[index];
}

// Encoding and decoding share this list, so they cannot drift apart. The strings are the archive
// keys; renaming one breaks the match with archives already written. The return type is deduced,
// so this definition must stay above the functions that call it.
auto ScStrucInfo::archiveMembers() {
    return std::tuple{member("ScStrucInfosetcode", &ScStrucInfo::setcode_),
                      member("ScStrucInfontype", &ScStrucInfo::ntype_),
                      member("ScStrucInfonzhlb", &ScStrucInfo::nzhlb_),
                      member("ScStrucInfonxsflag", &ScStrucInfo::nxsflag_),
                      member("ScStrucInfonbz", &ScStrucInfo::nbz_),
                      member("ScStrucInfongzbz", &ScStrucInfo::ngzbz_),
                      member("ScStrucInfonxsdw", &ScStrucInfo::nxsdw_),
                      member("ScStrucInfonzsdw", &ScStrucInfo::nzsdw_),
                      member("ScStrucInfonkcdw", &ScStrucInfo::nkcdw_),
                      member("ScStrucInfonsbdw", &ScStrucInfo::nsbdw_),
                      member("ScStrucInfonsbxx", &ScStrucInfo::nsbxx_),
                      member("ScStrucInfonsbsx", &ScStrucInfo::nsbsx_),
                      member("ScStrucInfofyj", &ScStrucInfo::fyj_),
                      member("ScStrucInfofqbj", &ScStrucInfo::fqbj_),
                      member("ScStrucInfozqdm", &ScStrucInfo::zqdm_),
                      member("ScStrucInfolbname", &ScStrucInfo::lbname_),
                      member("ScStrucInfojldw", &ScStrucInfo::jldw_)};
}

void ScStrucInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

ScStrucInfo ScStrucInfo::initWithCoder(ArchiveDecoder& coder) {
    ScStrucInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

auto ScInfo::archiveMembers() {
    return std::tuple{member("ScInfom_scinfos", &ScInfo::m_scinfos_),
                      member("ScInfosavedate", &ScInfo::savedate_)};
}

void ScInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

// The decoded table can hold rows and still answer -1 from GetNowSC until the loaded flag is set.
ScInfo ScInfo::initWithCoder(ArchiveDecoder& coder) {
    ScInfo record;
    decodeMembers(coder, record, archiveMembers());
    // The loaded flag is not archived: its owner sets it.
    return record;
}
