#pragma once
// The shareholder accounts of the fund account that is logged in, with one main account per
// market chosen among all accounts (the normal set) and among the credit accounts (the credit set).

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "config/detail/Property.h"

class GdmxInfo {
public:
    static constexpr std::string_view kArchiveClass = "GdmxInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static GdmxInfo initWithCoder(ArchiveDecoder& coder);

    GdmxInfo deepcopy() const { return *this; }

    // Market name of `wttype` ("深A", "沪B", ...; "" for a type without one).
    std::string GetWtTypeStr() const;
    // Holder-style name of a type code, as the trade reply grid shows it.
    static std::string GetWtTypeStr2(std::int32_t type);
    // "<market name> <shareholder code>", for the order form's account lists.
    std::string GetGdDescribe() const;

    bool operator==(const GdmxInfo&) const = default;

    // Market and account type code: 0 Shenzhen A, 1 Shanghai A, 2 Shenzhen B, 3 Shanghai B,
    // 12 to 14 the third-board markets, 21 to 41 further exchanges and channels.
    HVMB_PROPERTY(std::int32_t, wttype, setWttype, 0)
    HVMB_PROPERTY(std::int32_t, specTrade, setSpecTrade, 0)
    // A credit (margin) account.
    HVMB_PROPERTY(bool, bxyjygd, setBxyjygd, false)
    // Holder name.
    HVMB_PROPERTY(OptionalText, gdmc, setGdmc)
    // Shareholder code.
    HVMB_PROPERTY(OptionalText, gddm, setGddm)
    // The fund account this shareholder account belongs to.
    HVMB_PROPERTY(OptionalText, zjzh, setZjzh)
    // Seat code.
    HVMB_PROPERTY(OptionalText, xwdm, setXwdm)
    HVMB_PROPERTY(OptionalText, memo, setMemo)
    static auto archiveMembers();
};

// The seven markets that have main accounts, in the order the main accounts are consulted.
enum class GdMarket : int { SZA, SZB, SHA, SHB, SBA, SBB, SBG };
inline constexpr int kGdMarketCount = 7;

// Type code of each market, indexed by GdMarket.
inline constexpr std::array<std::int32_t, kGdMarketCount> kGdMarketType{0, 2, 1, 3, 12, 13, 14};

class GdInfo {
public:
    static constexpr std::string_view kArchiveClass = "GdInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static GdInfo initWithCoder(ArchiveDecoder& coder);

    using Date = std::chrono::system_clock::time_point;  // the archives' date

    GdInfo() { resetflag(); }

    // No list, no save date, no main accounts; every flag and count 0.
    void resetflag();
    // Drops the accounts and the list, then resetflag().
    void releasegdmxs();

    // Chooses the main accounts after a fill: the first account of each market, except that for
    // the market of the login's account type `loginType` the first account whose shareholder code
    // contains `rawzjzh` wins; the credit main account is the market's first credit account.
    // Main accounts already chosen stay; run it on a set emptied by releasegdmxs() and refilled.
    void CalcGdInfo(std::int32_t loginType, const OptionalText& rawzjzh);

    // `wttype` of the first account with this shareholder code; 0 when there is none.
    std::int32_t GetZhlbFromGddm(std::string_view gddm) const;
    const GdmxInfo* GetGddm(std::string_view gddm) const;
    // Whether the code is that of one of the seven normal main accounts (the credit set is not
    // consulted).
    bool IsMainGd(const OptionalText& gddm) const;
    // "(主)" for a main account, "" otherwise.
    std::string GetMainGdStr(const OptionalText& gddm) const;
    // Side 1: the Shanghai accounts (types 1 and 3); side 0: every other account; other sides: none.
    std::int32_t GetGdCountBySc(std::int32_t side) const;
    const GdmxInfo* GetGdMxByScIndex(std::int32_t side, std::int32_t index) const;
    // Position among the accounts of the side of that very account (not an equal one); -1 when
    // it is not there.
    std::int32_t GetGdIndexBySc(std::int32_t side, const GdmxInfo* gdmx) const;

    // The main account of a market in the normal or credit set; null unless its flag is 1.
    const GdmxInfo* MainGd(GdMarket market, bool credit) const;
    std::int16_t MainFlag(GdMarket market, bool credit) const {
        return (credit ? mainxyFlag_ : mainFlag_)[index(market)];
    }
    std::int16_t GdNum(GdMarket market) const { return gdNum_[index(market)]; }

#define HVMB_GD_MARKET(M)                      \
    const GdmxInfo* m_##M##_MainGd() const {   \
        return MainGd(GdMarket::M, false);     \
    }                                          \
    const GdmxInfo* m_##M##_MainxyGd() const { \
        return MainGd(GdMarket::M, true);      \
    }                                          \
    std::int16_t m_##M##_MainFlag() const {    \
        return MainFlag(GdMarket::M, false);   \
    }                                          \
    std::int16_t m_##M##_MainxyFlag() const {  \
        return MainFlag(GdMarket::M, true);    \
    }                                          \
    std::int16_t m_##M##GDNUM() const {        \
        return GdNum(GdMarket::M);             \
    }
    HVMB_GD_MARKET(SZA)
    HVMB_GD_MARKET(SZB)
    HVMB_GD_MARKET(SHA)
    HVMB_GD_MARKET(SHB)
    HVMB_GD_MARKET(SBA)
    HVMB_GD_MARKET(SBB)
    HVMB_GD_MARKET(SBG)
#undef HVMB_GD_MARKET

    bool operator==(const GdInfo&) const = default;

    // The accounts in reply order.
    HVMB_PROPERTY(OptionalList<GdmxInfo>, gddms, setGddms)
    // Set by the local cache only while it writes the set.
    HVMB_PROPERTY(std::optional<Date>, savedate, setSavedate)
    // Number of accounts when the main accounts were last chosen.
    HVMB_PROPERTY(std::int16_t, m_gdcount, setM_gdcount, 0)
    // Every account is a B-share account.
    HVMB_PROPERTY(bool, m_bsfcguser, setM_bsfcguser, false)

private:
    static std::size_t index(GdMarket market) {
        return static_cast<std::size_t>(market);
    }

    // Main accounts refer to entries of `gddms` by position, so a copy of the set refers to its
    // own entries; -1 for none.
    std::array<int, kGdMarketCount> mainGd_{};
    std::array<int, kGdMarketCount> mainxyGd_{};
    std::array<std::int16_t, kGdMarketCount> mainFlag_{};
    std::array<std::int16_t, kGdMarketCount> mainxyFlag_{};
    std::array<std::int16_t, kGdMarketCount> gdNum_{};
    static auto archiveMembers();
};

// The market of a type code of the seven; false for any other code.
bool gdMarketOfType(std::int32_t type, GdMarket& market);
// The market whose accounts order a code of that account type (ClientInfo::GetScNoZS_FromCode): the
// Shenzhen and Shanghai A-share types 4 and 5 stand for theirs; false for a type without one.
bool gdMarketOfCodeType(std::int32_t type, GdMarket& market);
