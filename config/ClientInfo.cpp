/*
 * Works out the market and account type of a security code, picks the shareholder account for it,
 * turns cached lists into grid rows and times the lock of the trade panel. GetDomainFromCode gives
 * the market, GetScNoZS_FromCode refines it into a type and AutoChangeGddm seeks an account to
 * fit; a row in the market-structure table goes before the built-in lists. The list methods share
 * buildRows, which widens the reply columns through the measure in g_textWidth. The lock compares
 * clock_ with m_nlastjyopertime_, which the constructor and jyhasoper() stamp.
 */
#include "config/ClientInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "config/QsConfig.h"
#include "config/localCache.h"

namespace {

// Codes whose market the prefixes below would get wrong.
constexpr std::array<std::string_view, 11> kShanghaiCodes{"000696", "000896", "009704", "009905",
                                                          "009908", "100009", "100087", "100220",
                                                          "100016", "100177", "100716"};
// Whole codes are compared before prefixes: 100115 would otherwise go to Shanghai by "100", and
// 126301, which no prefix covers, would end as 2.
constexpr std::array<std::string_view, 14> kShenzhenCodes{"100115", "126301", "100203", "100210", "100213",
                                                          "100214", "100215", "100301", "100303", "111016",
                                                          "111015", "111017", "111018", "111019"};
// Tested in this order: "009" before the Shenzhen "00".
constexpr std::array<std::string_view, 21> kShanghaiPrefixes{"100", "009", "010", "120", "01",  "02",  "500",
                                                             "600", "900", "201", "129", "181", "737", "747",
                                                             "799", "704", "733", "816", "830", "11",  "19"};
constexpr std::array<std::string_view, 11> kShenzhenPrefixes{"184", "188", "200", "00",  "101", "125",
                                                             "080", "131", "160", "161", "42"};

template <std::size_t N>
bool isOneOf(std::string_view code, const std::array<std::string_view, N>& codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

template <std::size_t N>
bool beginsWithOneOf(std::string_view code, const std::array<std::string_view, N>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [code](std::string_view p) { return code.starts_with(p); });
}

constexpr float kGridFontSize = 20.0f;

// The current fund account as GetZjzh() names it, without bringing a stale index back into the list.
std::string currentZjzh(const ClientInfo& info) {
    const auto& accounts = info.m_realzjzh();
    if (accounts && !accounts->empty()) {
        // An index outside the list reads as 0 here but stays stored as it is; with three
        // accounts, both -1 and 3 name the first. Because nothing is written, const methods such
        // as AutoChangeGddm can call this, while GetZjzh() makes the correction last.
        const std::int16_t index = info.m_nrealIndex();
        return (*accounts)[index >= 0 && static_cast<std::size_t>(index) < accounts->size()
                               ? static_cast<std::size_t>(index)
                               : 0];
    }
    return info.m_zjzh().value_or("");
}

// The width of a text in the system font of the size: CJK and other wide characters take the
// full size, narrow ones a little over half. Widths only size grid columns, so comparable is
// enough. The user interface installs its real measure over it (ClientInfo::setTextWidth).
double estimatedTextWidth(std::string_view text, float fontSize) {
    double width = 0.0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte of a UTF-8 sequence gives its length, so i moves by characters, not bytes.
        // At size 20 an "A" and a three-byte character add up to 11 + 20 = 31. A sequence cut
        // short at the end moves i past the size, which just ends the loop.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += (lead < 0x80 ? 0.55 : 1.0) * fontSize;
        i += length;
    }
    return width;
}

// One measure shared by all ClientInfo objects. setTextWidth puts the estimate in place of a null,
// so callers need no check.
ClientInfo::TextWidth g_textWidth = &estimatedTextWidth;

double textWidth(std::string_view text, float fontSize) {
    return g_textWidth(text, fontSize);
}

std::string formatted(const char* format, double value) {
    char text[64];
    // A result longer than 63 characters is cut to fit the buffer and still ends in a terminator.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The frame every row builder shares.
template <class Entry, class MakeRow>
void buildRows(const OptionalList<Entry>& list, std::size_t count, std::vector<GridRow>& rows,
               ReplyTableColumns* parse, std::int32_t start, std::int32_t lines, std::int32_t& rownum,
               bool& sucflag, MakeRow makeRow) {
    // Set before the early return, so a request outside the list still learns the length.
    rownum = static_cast<std::int32_t>(count);
    sucflag = true;
    // A start below 1 would index before the list.
    if (lines <= 0 || start < 1 || static_cast<std::size_t>(start) > count || !list) {
        return;
    }
    // With 15 entries, start 11 and 10 lines give an end of min(15, 20), so indexes 10 to 14 are
    // visited. The bound is the list's real size because count may differ from it: GetGdCacheInfo
    // passes a separately stored count. Both terms are widened before the addition, so a large
    // lines value cannot overflow 32 bits.
    const std::size_t end =
        std::min(list->size(), static_cast<std::size_t>(start - 1) + static_cast<std::size_t>(lines));
    for (std::size_t i = static_cast<std::size_t>(start - 1); i < end; ++i) {
        GridRow row = makeRow((*list)[i]);
        if (parse != nullptr) {
            // A row may have more texts than the table has columns, or fewer; the surplus on
            // either side is left alone.
            const std::size_t columns = std::min(parse->columnCount(), row.texts.size());
            for (std::size_t c = 0; c < columns; ++c) {
                const double width = textWidth(row.texts[c], kGridFontSize);
                // Widths only grow here, so a table passed again for the next page keeps the
                // widest text of the earlier ones. The fraction is dropped on storing.
                if (width > parse->maxwidth(c)) {
                    parse->setMaxwidth(c, static_cast<std::int32_t>(width));
                }
            }
        }
        rows.push_back(std::move(row));
    }
}

// A builder over a whole list.
template <class Entry, class MakeRow>
std::string listRows(const OptionalList<Entry>& list, std::vector<GridRow>& rows, ReplyTableColumns* parse,
                     std::int32_t start, std::int32_t lines, std::int32_t& rownum, bool& sucflag,
                     MakeRow makeRow) {
    // An unset list counts as 0 entries: rownum becomes 0 and sucflag is still true.
    buildRows(list, list ? list->size() : 0, rows, parse, start, lines, rownum, sucflag, makeRow);
    return "";
}

// The order of the texts, here and in the next two builders, is the column order: buildRows
// measures text c against column c.
GridRow companyRow(const JjgsInfo& company) {
    return {{company.jjgsdm().value_or(""), company.jjgsmc().value_or("")},
            ClientInfo::GetUIColorFromJjbs(company.njjbs())};
}

GridRow fundAccountRow(const JjZhInfo& account) {
    return {{account.jjgsdm().value_or(""), account.jjgsmc().value_or(""), account.jjzh().value_or(""),
             account.khmc().value_or(""), account.zjhm().value_or("")},
            RowColor::white()};
}

GridRow fundRow(const JjdmInfo& fund) {
    return {{fund.jjdm().value_or(""), fund.jjmc().value_or(""), fund.jjgsdm().value_or(""),
             formatted("%.3f", fund.jjjz()), fund.jjjyzt().value_or(""), formatted("%.3f", fund.grzdsgje()),
             formatted("%.3f", fund.frzdsgje()), formatted("%.3f", fund.zdcyfe()),
             formatted("%.2f", fund.zgshfe())},
            ClientInfo::GetUIColorFromJjbs(fund.njjbs())};
}

}  // namespace

ClientInfo::ClientInfo(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
        };
    }
    // Idle time starts at construction. With the field's default of 0, the system clock would show
    // an idle time reaching back to 1970.
    m_nlastjyopertime_ = clock_();
}

// setcode matters only to the table lookup. Without a row the code alone decides: 600000 matches
// "600" and gives 1, 000001 matches "00" and gives 0.
std::int32_t ClientInfo::GetDomainFromCode(std::string_view code, std::int32_t setcode) const {
    if (scinfos_.m_bHasSCStruc()) {
        if (const ScStrucInfo* row = GetScStructInfo(code, setcode)) {
            return row->setcode();
        }
    }
    if (isOneOf(code, kShanghaiCodes)) {
        return 1;
    }
    if (isOneOf(code, kShenzhenCodes)) {
        return 0;
    }
    if (beginsWithOneOf(code, kShanghaiPrefixes)) {
        return 1;
    }
    if (beginsWithOneOf(code, kShenzhenPrefixes)) {
        return 0;
    }
    // Reached by codes that no list or prefix claims: 300750 gives 0 and 150001 gives 2. An empty
    // code is read as '\0' and gives 1 through the default.
    switch (code.empty() ? '\0' : code.front()) {
        case '0':
        case '1':
            return 2;
        case '3':
        case '4':
            return 0;
        default:
            return 1;
    }
}

std::int16_t ClientInfo::GetScNoZS_FromCode(std::string_view code, std::int32_t setcode) const {
    if (scinfos_.m_bHasSCStruc()) {
        if (const ScStrucInfo* row = GetScStructInfo(code, setcode)) {
            return static_cast<std::int16_t>(row->nzhlb());
        }
    }
    const char first = code.empty() ? '\0' : code[0];
    // No table row was found above, so the answer comes from the built-in lists and is 0, 1 or 2.
    // 900901 is Shanghai and starts with 9, which makes it type 3; 0 leaves the switch for the
    // tests below, where 200011 becomes type 2.
    switch (GetDomainFromCode(code, setcode)) {
        case 1:
            return first == '9' ? 3 : 1;
        case 2:
            return -1;
        default:
            break;
    }
    if (first == '2') {
        return 2;
    }
    if (first == '4') {
        const char second = code.size() > 1 ? code[1] : '\0';
        // 420001 gives 13, 410001 gives 14 and 430001 gives 12, as does a lone "4", whose second
        // character is read as '\0'.
        return second == '2' ? 13 : second == '1' ? 14 : 12;
    }
    return 0;
}

const GdmxInfo* ClientInfo::AutoChangeGddm(const GdmxInfo* gdmx, std::string_view code, bool xyflag,
                                           std::int32_t setcode) const {
    const std::int16_t type = GetScNoZS_FromCode(code, setcode);
    if (type == -1) {
        return gdmx;
    }
    if (gdmx != nullptr && gdmx->wttype() == type && gdmx->bxyjygd() == xyflag) {
        return gdmx;
    }
    // Broker 4 keeps no separate credit accounts.
    const bool credit = xyflag && m_nQsbs_ != 4;
    GdMarket market;
    // A type that maps to no market ends in null, unlike type -1 above, which keeps the given
    // account.
    if (!gdMarketOfCodeType(type, market)) {
        return nullptr;
    }
    // The search compares accounts with the type listed for the market, not with the code's own
    // type.
    const std::int32_t marketType = kGdMarketType[static_cast<std::size_t>(market)];
    const std::string own = currentZjzh(*this);
    if (!own.empty() && gdinfos_.gddms()) {
        for (const GdmxInfo& gdmx : *gdinfos_.gddms()) {
            // The match is strict: an account with no fund account set is not taken for the
            // current one's, as ShareholderOfZjzh would take it, and is left to MainGd. The
            // pointer returned looks into gdinfos_, so it must not be kept once that list is
            // replaced.
            if (gdmx.wttype() == marketType && gdmx.bxyjygd() == credit && gdmx.zjzh() == own) {
                return &gdmx;
            }
        }
    }
    return gdinfos_.MainGd(market, credit);
}

const GdmxInfo* ClientInfo::ShareholderOfZjzh(std::string_view zjzh, std::string_view inUse) const {
    if (!gdinfos_.gddms()) {
        return nullptr;
    }
    const std::string current = currentZjzh(*this);
    const auto owned = [&](const GdmxInfo& gdmx) {
        const std::string own = gdmx.zjzh().value_or("");
        return (own.empty() || own == "0" ? current : own) == zjzh;
    };
    // May be null when inUse is not in the list, or may belong to another fund account; in the
    // second case its type and credit flag still guide the choice below.
    const GdmxInfo* used = gdinfos_.GetGddm(inUse);
    if (used != nullptr && owned(*used)) {
        return used;
    }
    const GdmxInfo* first = nullptr;
    for (const GdmxInfo& gdmx : *gdinfos_.gddms()) {
        if (!owned(gdmx)) {
            continue;
        }
        // An owned account of the same type and credit flag wins wherever it stands in the list.
        // The first owned one is only remembered meanwhile, and is the answer when the loop finds
        // no such match or used is null.
        if (used != nullptr && gdmx.wttype() == used->wttype() && gdmx.bxyjygd() == used->bxyjygd()) {
            return &gdmx;
        }
        if (first == nullptr) {
            first = &gdmx;
        }
    }
    return first;
}

std::string ClientInfo::GetZjzh() {
    // Writes the correction back: if the list shrinks from three accounts to one, an index of 2
    // becomes 0, and later readers of the index see the account really in use. An unset or empty
    // list leaves the index alone.
    if (m_realzjzh_ && !m_realzjzh_->empty() &&
        (m_nrealIndex_ < 0 || static_cast<std::size_t>(m_nrealIndex_) >= m_realzjzh_->size())) {
        m_nrealIndex_ = 0;
    }
    return currentZjzh(*this);
}

void ClientInfo::initcache() {
    if (caches_) {
        // The token is the broker id followed directly by the login's own account, so 4 and 1001
        // make "41001". It does not follow the further account that GetZjzh() may choose. A change
        // of broker or login account needs another call to take effect.
        caches_->initWithtoken(std::to_string(m_nQsbs_) + m_zjzh_.value_or(""));
    }
}

std::int32_t ClientInfo::GetBzFromZhlb(std::int32_t zhlb) {
    // Shenzhen B trades in HKD, Shanghai B in USD; the third-board types 13 and 14 likewise.
    static constexpr std::array<std::int32_t, 15> kCurrency{0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    // The account type is the index: 2 gives 2 and 3 gives 1. Types outside 0 to 14, such as the
    // -1 of GetScNoZS_FromCode, give 0.
    return zhlb >= 0 && zhlb < static_cast<std::int32_t>(kCurrency.size())
               ? kCurrency[static_cast<std::size_t>(zhlb)]
               : 0;
}

std::string ClientInfo::GetBzStr(std::int32_t bz) {
    return currencyName(bz);
}

RowColor ClientInfo::GetUIColorFromJjbs(std::int32_t jjbs) {
    return jjbs == 1 ? RowColor::red() : RowColor::white();
}

// Zero and NaN both come out black, since neither comparison holds for them.
RowColor ClientInfo::GetUIColorFromfdyk(float fdyk) {
    if (fdyk > 0.0f) {
        return RowColor::red();
    }
    return fdyk < 0.0f ? RowColor::blue() : RowColor::black();
}

void ClientInfo::setTextWidth(TextWidth measure) {
    g_textWidth = measure != nullptr ? measure : &estimatedTextWidth;
}

double ClientInfo::textWidth(std::string_view text, float fontSize) {
    return g_textWidth(text, fontSize);
}

// The font name has no influence on the result.
TextAttributes ClientInfo::getAttributes(std::string_view, float fontSize, RowColor color,
                                         std::int32_t alignment) {
    return {fontSize, color, alignment, true};
}

std::string ClientInfo::GetGdCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                       std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                       bool& sucflag) {
    // A negative count is raised to 0 first; cast as it is, it would become a huge number that
    // lets a start far beyond the list pass the check in buildRows.
    const std::size_t count = static_cast<std::size_t>(std::max<std::int16_t>(gdinfos_.m_gdcount(), 0));
    buildRows(
        gdinfos_.gddms(), count, rows, parse, start, lines, rownum, sucflag, [this](const GdmxInfo& gdmx) {
            // An unset fund account or "0" stands for the current one, the same rule as in
            // ShareholderOfZjzh. GetZjzh() may correct the stored index on the way, so this method
            // cannot be const.
            const std::string own = gdmx.zjzh().value_or("");
            return GridRow{
                {gdmx.gddm().value_or("") + gdinfos_.GetMainGdStr(gdmx.gddm()), gdmx.gdmc().value_or(""),
                 gdmx.GetWtTypeStr(), own.empty() || own == "0" ? GetZjzh() : own},
                RowColor::black()};
        });
    return "";
}

std::string ClientInfo::GetJjgsCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                         std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                         bool& sucflag) {
    return listRows(jjinfos_.jjgsinfo(), rows, parse, start, lines, rownum, sucflag, companyRow);
}

std::string ClientInfo::GetJjzhCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                         std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                         bool& sucflag) {
    return listRows(jjinfos_.jjzhinfo(), rows, parse, start, lines, rownum, sucflag, fundAccountRow);
}

std::string ClientInfo::GetJjdmCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                         std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                         bool& sucflag) {
    return listRows(jjinfos_.jjdminfo(), rows, parse, start, lines, rownum, sucflag, fundRow);
}

std::string ClientInfo::GetLcgsCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                         std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                         bool& sucflag) {
    // lcinfos_ has the same type as jjinfos_, so the wealth-product lists reuse the fund row
    // builders and their columns.
    return listRows(lcinfos_.jjgsinfo(), rows, parse, start, lines, rownum, sucflag, companyRow);
}

std::string ClientInfo::GetLczhCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                         std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                         bool& sucflag) {
    return listRows(lcinfos_.jjzhinfo(), rows, parse, start, lines, rownum, sucflag, fundAccountRow);
}

std::string ClientInfo::GetLcdmCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse,
                                         std::int32_t start, std::int32_t lines, std::int32_t& rownum,
                                         bool& sucflag) {
    return listRows(lcinfos_.jjdminfo(), rows, parse, start, lines, rownum, sucflag, fundRow);
}

// Operations while locked leave the stamp alone. To unlock, clear m_blocking_ first and call this
// afterwards; in the other order the old time stays and the next IsJyAutoLock() can lock again at
// once.
void ClientInfo::jyhasoper() {
    if (!m_blocking_) {
        m_nlastjyopertime_ = clock_();
    }
}

// Asking can change the state: once the span is exceeded the lock is stored, and later calls
// return true until m_blocking_ is cleared from outside.
bool ClientInfo::IsJyAutoLock() {
    if (m_blocking_) {
        return true;
    }
    // Without trade parameters there is no lock span to exceed.
    if (!jyParams_) {
        return false;
    }
    // Minutes become seconds, widened to 64 bits before the multiplication. A span of 5 gives 300:
    // exactly 300 idle seconds do not lock yet, 301 do. A span of 0 locks after one second.
    const std::int64_t span = static_cast<std::int64_t>(jyParams_->nlockscreenspan()) * 60;
    if (clock_() - m_nlastjyopertime_ > span) {
        m_blocking_ = true;
        return true;
    }
    return false;
}
