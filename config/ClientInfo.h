#pragma once
// The client state of the user's business with one broker: the logged-in account, its shareholder
// accounts, bank links and fund information, the money totals, the server lists, parameters and
// local cache. It also answers the trade side's questions about codes and accounts and turns the
// cached lists into rows of the trade query grid. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CacheRecords.h"
#include "config/GdInfo.h"
#include "config/JjInfo.h"
#include "config/LoginInfo.h"
#include "config/ParamRecords.h"
#include "config/ReplyTableColumns.h"
#include "config/ScInfo.h"
#include "config/TradeSite.h"
#include "config/Tradeccf.h"
#include "config/YhxxInfo.h"
#include "config/detail/Property.h"

class QsConfig;
class localCache;

struct RowColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    static constexpr RowColor black() { return {0, 0, 0}; }
    static constexpr RowColor white() { return {255, 255, 255}; }
    static constexpr RowColor red() { return {255, 0, 0}; }
    static constexpr RowColor blue() { return {0, 0, 255}; }

    bool operator==(const RowColor&) const = default;
};

// How a grid cell's text is drawn: the system font of the size, the colour, the alignment, and
// cut at the tail when it does not fit.
struct TextAttributes {
    float fontSize = 0.0f;
    RowColor color;
    std::int32_t alignment = 0;
    bool truncatesTail = true;

    bool operator==(const TextAttributes&) const = default;
};

// One row of the trade query grid: one text per column, and the row's colour.
struct GridRow {
    std::vector<std::string> texts;
    RowColor color;
};

class ClientInfo {
public:
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    explicit ClientInfo(Clock clock = nullptr);

    // 0 Shenzhen, 1 Shanghai, 2 neither: from the market-structure table when it has a row for
    // the code, otherwise from the built-in code lists and prefixes.
    std::int32_t GetDomainFromCode(std::string_view code, std::int32_t setcode) const;
    // The account type code of a code, -1 when it has none.
    std::int16_t GetScNoZS_FromCode(std::string_view code, std::int32_t setcode) const;
    int GetNowSC(std::string_view code, std::int32_t setcode) const {
        return scinfos_.GetNowSC(code, setcode);
    }
    const ScStrucInfo* GetScStructInfo(std::string_view code, std::int32_t setcode) const {
        return scinfos_.GetScStructInfo(code, setcode);
    }
    // The shareholder account to use for a code: the given one when its type and credit flag fit,
    // otherwise the first account of the code's market in the normal or credit set that belongs to
    // the current fund account (an order carries that fund account, and a shareholder code of
    // another would be refused or booked to the wrong account), else that market's main account;
    // null when there is none. A code without an account type keeps the given account.
    const GdmxInfo* AutoChangeGddm(const GdmxInfo* gdmx, std::string_view code, bool xyflag,
                                   std::int32_t setcode) const;
    // The shareholder account a request under fund account `zjzh` names when `inUse` is the code in
    // use: that code when the login's list gives it to `zjzh`, else `zjzh`'s first code of the same
    // market and kind, else `zjzh`'s first code; null when the list gives `zjzh` none. An account
    // listed without a fund account is the current fund account's.
    const GdmxInfo* ShareholderOfZjzh(std::string_view zjzh, std::string_view inUse) const;
    // The current fund account: the chosen further account of the login, else the login's own.
    std::string GetZjzh();
    // Points the local cache's per-account files at this broker and fund account.
    void initcache();

    // 0 RMB, 1 USD, 2 HKD.
    static std::int32_t GetBzFromZhlb(std::int32_t zhlb);
    static std::string GetBzStr(std::int32_t bz);
    static RowColor GetUIColorFromJjbs(std::int32_t jjbs);
    static RowColor GetUIColorFromfdyk(float fdyk);
    // The width of a text in the system font of a size, in points, by which the cached lists widen
    // their columns. Main thread only: the user interface installs its measure before any page;
    // nullptr goes back to the built-in estimate.
    using TextWidth = double (*)(std::string_view text, float fontSize);
    static void setTextWidth(TextWidth measure);
    static double textWidth(std::string_view text, float fontSize);
    static TextAttributes getAttributes(std::string_view fontName, float fontSize, RowColor color,
                                        std::int32_t alignment);

    // Append rows of a cached list to `rows`, from entry `start` (1-based) for at most `lines`
    // entries, widening the reply table's columns to their texts. `rownum` becomes the list's
    // length and `sucflag` true; nothing is appended for a start below 1 or beyond the list.
    // The answer is always "".
    std::string GetGdCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                               std::int32_t lines, std::int32_t& rownum, bool& sucflag);
    std::string GetJjgsCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                                 std::int32_t lines, std::int32_t& rownum, bool& sucflag);
    std::string GetJjzhCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                                 std::int32_t lines, std::int32_t& rownum, bool& sucflag);
    std::string GetJjdmCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                                 std::int32_t lines, std::int32_t& rownum, bool& sucflag);
    std::string GetLcgsCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                                 std::int32_t lines, std::int32_t& rownum, bool& sucflag);
    std::string GetLczhCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                                 std::int32_t lines, std::int32_t& rownum, bool& sucflag);
    std::string GetLcdmCacheInfo(std::vector<GridRow>& rows, ReplyTableColumns* parse, std::int32_t start,
                                 std::int32_t lines, std::int32_t& rownum, bool& sucflag);

    // Stamps the time of a trade operation, unless the trade panel is locked.
    void jyhasoper();
    // Locked already, or idle for longer than the trade parameters' lock span (minutes); locks
    // the panel in the second case.
    bool IsJyAutoLock();

    // The trade panel is locked.
    HVMB_PROPERTY(bool, m_blocking, setM_blocking, false)
    // Broker id.
    HVMB_PROPERTY(std::int16_t, m_nQsbs, setM_nQsbs, 0)
    HVMB_PROPERTY(std::int16_t, m_RuvRealBranchID, setM_RuvRealBranchID, 0)
    // Customer rights number.
    HVMB_PROPERTY(std::int16_t, m_nKhqx, setM_nKhqx, 0)
    // Open-end fund trading allowed.
    HVMB_PROPERTY(bool, m_bKfsjjflag, setM_bKfsjjflag, true)
    // Either of the two account flags of the login reply turns fund, stock and credit trading off.
    HVMB_PROPERTY(bool, m_bggflag, setM_bggflag, true)
    HVMB_PROPERTY(bool, m_bqhflag, setM_bqhflag, true)
    // Stock trading.
    HVMB_PROPERTY(bool, m_bgpflag, setM_bgpflag, true)
    HVMB_PROPERTY(bool, m_bGetMaxBuy, setM_bGetMaxBuy, false)
    // A credit (margin) trading account.
    HVMB_PROPERTY(bool, m_bxyjyflag, setM_bxyjyflag, false)
    HVMB_PROPERTY(bool, m_bgtbs, setM_bgtbs, false)
    // Only the quote half of the set-up has run.
    HVMB_PROPERTY(bool, m_bonlyinithqinfo, setM_bonlyinithqinfo, false)
    // Wealth products offered.
    HVMB_PROPERTY(bool, m_blcflag, setM_blcflag, true)
    // Account type code of the login.
    HVMB_PROPERTY(std::int16_t, m_nZhlb, setM_nZhlb, 0)
    HVMB_PROPERTY(std::int16_t, m_nRealZjzhNum, setM_nRealZjzhNum, 0)
    // Index of the current fund account in m_realzjzh.
    HVMB_PROPERTY(std::int16_t, m_nrealIndex, setM_nrealIndex, 0)
    // Seconds since 1970; 64 bits so that it does not run out in 2038.
    HVMB_PROPERTY(std::int64_t, m_nlastjyopertime, setM_nlastjyopertime, 0)
    // The further fund accounts of the login reply.
    HVMB_PROPERTY(OptionalList<std::string>, m_realzjzh, setM_realzjzh)
    HVMB_PROPERTY(Tradeccf, tradeccf, setTradeccf)
    // Money totals as shown and as last received: of the account, its fund products and its
    // wealth products.
    HVMB_PROPERTY(st_zjgfinfo, stzjgf, setStzjgf)
    HVMB_PROPERTY(st_zjgfinfo, stzjgfjj, setStzjgfjj)
    HVMB_PROPERTY(st_zjgfinfo, stzjgflc, setStzjgflc)
    HVMB_PROPERTY(st_zjgfinfo, strawzjgf, setStrawzjgf)
    HVMB_PROPERTY(st_zjgfinfo, strawzjgfjj, setStrawzjgfjj)
    HVMB_PROPERTY(st_zjgfinfo, strawzjgflc, setStrawzjgflc)
    // Customer rights name, order channel, fund accounts of the login and at the fund company,
    // customer name.
    HVMB_PROPERTY(OptionalText, m_strKhqxmc, setM_strKhqxmc)
    HVMB_PROPERTY(OptionalText, m_strRuvWtfs, setM_strRuvWtfs)
    HVMB_PROPERTY(OptionalText, m_zjzh, setM_zjzh)
    HVMB_PROPERTY(OptionalText, m_jjzjzh, setM_jjzjzh)
    HVMB_PROPERTY(OptionalText, m_username, setM_username)
    HVMB_PROPERTY(GdInfo, gdinfos, setGdinfos)
    // The market-structure table.
    HVMB_PROPERTY(ScInfo, scinfos, setScinfos)
    // Fund and wealth-product information.
    HVMB_PROPERTY(JjInfo, jjinfos, setJjinfos)
    HVMB_PROPERTY(JjInfo, lcinfos, setLcinfos)
    HVMB_PROPERTY(std::shared_ptr<localCache>, caches, setCaches)
    // Bank links.
    HVMB_PROPERTY(YhxxInfo, yhxxs, setYhxxs)
    HVMB_PROPERTY(std::optional<LoginInfo>, logininfos, setLogininfos)
    HVMB_PROPERTY(std::shared_ptr<QsConfig>, qsconfigs, setQsconfigs)
    HVMB_PROPERTY(MultizhLogininfo, multilogininfos, setMultilogininfos)
    // The trade and the quote server lists.
    HVMB_PROPERTY(TradeSiteInfo, localjysites, setLocaljysites)
    HVMB_PROPERTY(TradeSiteInfo, localhqsites, setLocalhqsites)
    HVMB_PROPERTY(std::optional<HqParamInfo>, hqParams, setHqParams)
    HVMB_PROPERTY(std::optional<DataLitj>, dataLltjs, setDataLltjs)
    HVMB_PROPERTY(ZxLinkInfo, zxLinks, setZxLinks)
    HVMB_PROPERTY(std::optional<JyParamInfo>, jyParams, setJyParams)
    HVMB_PROPERTY(VersionParam, versionParams, setVersionParams)
    HVMB_PROPERTY(std::optional<StyleParams>, styleParams, setStyleParams)
    HVMB_PROPERTY(gridCellInfoForCache, gridCellCache, setGridCellCache)
    HVMB_PROPERTY(std::optional<HttpProxyInfo>, httpProxyInfo, setHttpProxyInfo)
    // Recent-login text for the trade welcome page.
    HVMB_PROPERTY(OptionalText, dldzxy, setDldzxy)

private:
    Clock clock_;
};
