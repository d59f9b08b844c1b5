/*
 * Chooses the main shareholder accounts of a login and answers questions about the account list.
 * CalcGdInfo() runs after the list is filled and records positions and flags per market; MainGd()
 * turns a position back into an account, and IsMainGd() and GetMainGdStr() build on it. The
 * remaining look-ups scan the list directly. Returned pointers lead into the list, so they hold
 * until it is changed or released.
 */
#include "config/GdInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

namespace {

struct TypeNames {
    std::int32_t type;
    const char* name;
    const char* holderName;
};

// Types 13 and 14: the holder names follow the currencies (13 USD, 14 HKD), so that the grid
// names a third-board account by the currency it actually trades in.
constexpr TypeNames kTypeNames[] = {
    {0, "深A", "深A股东"},          {1, "沪A", "沪A股东"},       {2, "深B", "深B股东"},
    {3, "沪B", "沪B股东"},          {12, "三板A", "三板人民币"}, {13, "三板B", "三板美元"},
    {14, "三板港", "三板港币"},     {21, "郑交所", "郑交所"},    {22, "上交所", "上交所"},
    {23, "大交所", "大交所"},       {26, "中金所", "中金所"},    {38, "新三板A股", "新三板A股"},
    {39, "新三板B股", "新三板B股"}, {40, "沪港通", "沪港通"},    {41, "深港通", "深港通"},
};

// Null for a type without a row, which the callers turn into an empty name. Rows are matched by
// their type field, so their order does not matter.
const TypeNames* namesOf(std::int32_t type) {
    for (const TypeNames& names : kTypeNames) {
        if (names.type == type) {
            return &names;
        }
    }
    return nullptr;
}

// Just these two types count as Shanghai, so type 22, for example, falls on the other side.
bool isShanghaiSide(const GdmxInfo& gdmx) {
    return gdmx.wttype() == 1 || gdmx.wttype() == 3;
}

bool onSide(const GdmxInfo& gdmx, std::int32_t side) {
    return (side == 1 && isShanghaiSide(gdmx)) || (side == 0 && !isShanghaiSide(gdmx));
}

}  // namespace

// The position in kGdMarketType is the GdMarket value, so the two must keep the same order: type 1
// is found at position 2, which is SHA. On false, market is left unchanged.
bool gdMarketOfType(std::int32_t type, GdMarket& market) {
    for (int m = 0; m < kGdMarketCount; ++m) {
        if (kGdMarketType[static_cast<std::size_t>(m)] == type) {
            market = static_cast<GdMarket>(m);
            return true;
        }
    }
    return false;
}

bool gdMarketOfCodeType(std::int32_t type, GdMarket& market) {
    // Types 4 and 5 are not in kGdMarketType, so they have to be handled before the general
    // search.
    if (type == 4) {
        market = GdMarket::SZA;
        return true;
    }
    if (type == 5) {
        market = GdMarket::SHA;
        return true;
    }
    return gdMarketOfType(type, market);
}

std::string GdmxInfo::GetWtTypeStr() const {
    const TypeNames* names = namesOf(wttype_);
    return names != nullptr ? names->name : "";
}

std::string GdmxInfo::GetWtTypeStr2(std::int32_t type) {
    const TypeNames* names = namesOf(type);
    return names != nullptr ? names->holderName : "";
}

// Type 0 with code "0012" gives "深A 0012". A type without a name leaves the leading space in
// place.
std::string GdmxInfo::GetGdDescribe() const {
    return GetWtTypeStr() + " " + gddm_.value_or("");
}

// Pairs archive keys with members for both directions, so encoding and decoding cannot drift
// apart. The keys are part of the stored format: renaming one makes existing archives lose that
// value. The definition must stand before its users, since its return type is deduced from the
// body.
auto GdmxInfo::archiveMembers() {
    return std::tuple{
        member("GdmxInfowttype", &GdmxInfo::wttype_),   member("GdmxInfospecTrade", &GdmxInfo::specTrade_),
        member("GdmxInfobxyjygd", &GdmxInfo::bxyjygd_), member("GdmxInfogdmc", &GdmxInfo::gdmc_),
        member("GdmxInfogddm", &GdmxInfo::gddm_),       member("GdmxInfozjzh", &GdmxInfo::zjzh_),
        member("GdmxInfoxwdm", &GdmxInfo::xwdm_),       member("GdmxInfomemo", &GdmxInfo::memo_)};
}

void GdmxInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

GdmxInfo GdmxInfo::initWithCoder(ArchiveDecoder& coder) {
    GdmxInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

// Drops the list together with the positions, since these mean nothing without it. The zero flags
// also matter to CalcGdInfo(), which chooses a main account just where the flag is not yet 1.
void GdInfo::resetflag() {
    gddms_.reset();
    savedate_.reset();
    mainGd_.fill(-1);
    mainxyGd_.fill(-1);
    mainFlag_.fill(0);
    mainxyFlag_.fill(0);
    gdNum_.fill(0);
    m_gdcount_ = 0;
    m_bsfcguser_ = false;
}

void GdInfo::releasegdmxs() {
    resetflag();
}

// One pass over the list picks the accounts, and a second pass over the markets fills in where the
// login's market had no match. With loginType 0, rawzjzh "55" and two type 0 accounts "0011" and
// "0055", the main SZA account is position 1; with rawzjzh "77" it falls back to position 0.
void GdInfo::CalcGdInfo(std::int32_t loginType, const OptionalText& rawzjzh) {
    m_gdcount_ = static_cast<std::int16_t>(gddms_ ? gddms_->size() : 0);
    if (m_gdcount_ == 0) {
        resetflag();
        return;
    }
    bool allBShares = true;
    std::array<int, kGdMarketCount> first;
    std::array<int, kGdMarketCount> firstCredit;
    std::array<bool, kGdMarketCount> seen{};
    first.fill(-1);
    firstCredit.fill(-1);

    for (std::size_t i = 0; i < gddms_->size(); ++i) {
        const GdmxInfo& gdmx = (*gddms_)[i];
        const int position = static_cast<int>(i);
        // Tested before the market filter below, so an account outside the seven markets, such as
        // type 21, also clears the B-share mark.
        if (gdmx.wttype() != 2 && gdmx.wttype() != 3) {
            allBShares = false;
        }
        GdMarket market;
        if (!gdMarketOfType(gdmx.wttype(), market)) {
            continue;
        }
        const std::size_t m = index(market);
        // Remembered as the fallback for the normal set, which takes credit accounts into
        // consideration too.
        if (first[m] < 0) {
            first[m] = position;
        }
        if (gdmx.bxyjygd()) {
            if (firstCredit[m] < 0) {
                firstCredit[m] = position;
            }
            if (mainxyFlag_[m] != 1) {
                mainxyFlag_[m] = 1;
                mainxyGd_[m] = position;
            }
        }
        if (mainFlag_[m] != 1) {
            const bool loginMarket = loginType == kGdMarketType[m];
            // Outside the login's market the first account wins at once. Inside it the code must
            // contain rawzjzh; an absent rawzjzh matches nothing and leaves the choice to the
            // fallback, while an empty one is found in whatever code comes first.
            if (!loginMarket ||
                (rawzjzh && gdmx.gddm() && gdmx.gddm()->find(*rawzjzh) != std::string::npos)) {
                mainFlag_[m] = 1;
                mainGd_[m] = position;
            }
        }
        // Adds to the stored count, which is not zeroed at the start: a second run over the same
        // list would double it. Hence the set has to be emptied before a refill.
        ++gdNum_[m];
        seen[m] = true;
    }
    m_bsfcguser_ = allBShares;
    for (std::size_t m = 0; m < kGdMarketCount; ++m) {
        if (seen[m] && mainFlag_[m] != 1) {
            mainFlag_[m] = 1;
            mainGd_[m] = first[m];
        }
        if (firstCredit[m] >= 0 && mainxyFlag_[m] != 1) {
            mainxyFlag_[m] = 1;
            mainxyGd_[m] = firstCredit[m];
        }
    }
}

// The position is checked against the current list because setGddms() can replace the list without
// touching the positions or flags.
const GdmxInfo* GdInfo::MainGd(GdMarket market, bool credit) const {
    const std::size_t m = index(market);
    const int position = (credit ? mainxyGd_ : mainGd_)[m];
    if ((credit ? mainxyFlag_ : mainFlag_)[m] != 1 || position < 0 || !gddms_ ||
        static_cast<std::size_t>(position) >= gddms_->size()) {
        return nullptr;
    }
    return &(*gddms_)[static_cast<std::size_t>(position)];
}

// The 0 for an unknown code is also the type of a Shenzhen A account. Use GetGddm() where the
// difference matters.
std::int32_t GdInfo::GetZhlbFromGddm(std::string_view gddm) const {
    const GdmxInfo* gdmx = GetGddm(gddm);
    return gdmx != nullptr ? gdmx->wttype() : 0;
}

const GdmxInfo* GdInfo::GetGddm(std::string_view gddm) const {
    if (gddms_) {
        for (const GdmxInfo& gdmx : *gddms_) {
            if (gdmx.gddm() && *gdmx.gddm() == gddm) {
                return &gdmx;
            }
        }
    }
    return nullptr;
}

bool GdInfo::IsMainGd(const OptionalText& gddm) const {
    if (!gddm) {
        return false;
    }
    // Compares codes rather than positions, so a second account with the same code as a main one
    // counts as main too.
    for (int m = 0; m < kGdMarketCount; ++m) {
        const GdmxInfo* main = MainGd(static_cast<GdMarket>(m), false);
        if (main != nullptr && main->gddm() && *main->gddm() == *gddm) {
            return true;
        }
    }
    return false;
}

std::string GdInfo::GetMainGdStr(const OptionalText& gddm) const {
    return IsMainGd(gddm) ? "(主)" : "";
}

std::int32_t GdInfo::GetGdCountBySc(std::int32_t side) const {
    std::int32_t count = 0;
    if (gddms_) {
        for (const GdmxInfo& gdmx : *gddms_) {
            count += onSide(gdmx, side) ? 1 : 0;
        }
    }
    return count;
}

const GdmxInfo* GdInfo::GetGdMxByScIndex(std::int32_t side, std::int32_t index) const {
    if (gddms_ && index >= 0) {
        std::int32_t n = 0;
        for (const GdmxInfo& gdmx : *gddms_) {
            // The counter advances just for accounts of the requested side, because && skips n++
            // for the others. For types 0, 1, 3 with side 1 and index 1, the result is the third
            // account.
            if (onSide(gdmx, side) && n++ == index) {
                return &gdmx;
            }
        }
    }
    return nullptr;
}

// The inverse of GetGdMxByScIndex(). The pointer must come from this set's list, since entries are
// compared by address; one from a copy of the set gives -1.
std::int32_t GdInfo::GetGdIndexBySc(std::int32_t side, const GdmxInfo* gdmx) const {
    if (gddms_ && gdmx != nullptr) {
        std::int32_t n = 0;
        for (const GdmxInfo& entry : *gddms_) {
            if (!onSide(entry, side)) {
                continue;
            }
            if (&entry == gdmx) {
                return n;
            }
            ++n;
        }
    }
    return -1;
}

// Main accounts, flags and counts are not archived. A decoded set starts with the constructor's
// reset values for them and needs CalcGdInfo() before MainGd() returns an account.
auto GdInfo::archiveMembers() {
    return std::tuple{member("GdInfogddms", &GdInfo::gddms_), member("GdInfosavedate", &GdInfo::savedate_)};
}

void GdInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

GdInfo GdInfo::initWithCoder(ArchiveDecoder& coder) {
    GdInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
