#pragma once
// The market-structure table: one row per group of security codes, keyed by market and code
// prefix, read from the bundle's "scinfo2.ini".

#include <chrono>
#include <filesystem>
#include <string_view>

#include "config/detail/Property.h"

class ScStrucInfo {
public:
    static constexpr std::string_view kArchiveClass = "ScStrucInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static ScStrucInfo initWithCoder(ArchiveDecoder& coder);

    ScStrucInfo deepcopy() const { return *this; }

    bool operator==(const ScStrucInfo&) const = default;

    // 0 Shenzhen, 1 Shanghai.
    HVMB_PROPERTY(std::int32_t, setcode, setSetcode, 0)
    HVMB_PROPERTY(std::int32_t, ntype, setNtype, 0)
    // Account type that trades the codes of this row.
    HVMB_PROPERTY(std::int32_t, nzhlb, setNzhlb, 0)
    // Price decimals.
    HVMB_PROPERTY(std::int32_t, nxsflag, setNxsflag, 0)
    // Currency: 0 RMB, 1 USD, 2 HKD.
    HVMB_PROPERTY(std::int32_t, nbz, setNbz, 0)
    // Negative: no bond; 3: a repurchase agreement.
    HVMB_PROPERTY(std::int32_t, ngzbz, setNgzbz, 0)
    HVMB_PROPERTY(std::int32_t, nxsdw, setNxsdw, 0)
    HVMB_PROPERTY(std::int32_t, nzsdw, setNzsdw, 0)
    HVMB_PROPERTY(std::int32_t, nkcdw, setNkcdw, 0)
    HVMB_PROPERTY(std::int32_t, nsbdw, setNsbdw, 0)
    HVMB_PROPERTY(std::int32_t, nsbxx, setNsbxx, 0)
    HVMB_PROPERTY(std::int32_t, nsbsx, setNsbsx, 0)
    HVMB_PROPERTY(float, fyj, setFyj, 0.0f)
    HVMB_PROPERTY(float, fqbj, setFqbj, 0.0f)
    // Code prefix.
    HVMB_PROPERTY(OptionalText, zqdm, setZqdm)
    HVMB_PROPERTY(OptionalText, lbname, setLbname)
    HVMB_PROPERTY(OptionalText, jldw, setJldw)

private:
    static auto archiveMembers();
};

class ScInfo {
public:
    static constexpr std::string_view kArchiveClass = "ScInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static ScInfo initWithCoder(ArchiveDecoder& coder);

    using Date = std::chrono::system_clock::time_point;  // the archives' date

    // Rebuilds the table from the text of the resource. Rows are found by their keys "SC_0001=",
    // "SC_0002=", ... up to the count after "SC_NUM="; each row is 17 comma-terminated fields.
    void parseScInfos(std::string_view text);
    // The same from the bundle resource "scinfo2.ini".
    void loadScInfos();
    // The same from the given file; an unreadable file leaves the table empty.
    void loadScInfos(const std::filesystem::path& resource);

    void releasescinfos() {
        m_scinfos_.reset();
        m_bHasSCStruc_ = false;
    }

    // Index of the row of the market (-1: any market) whose code prefix is the longest prefix of
    // the code, the first of equally long ones; -1 when there is none or no table was read.
    int GetNowSC(std::string_view code, std::int32_t setcode) const;
    // That row, or null.
    const ScStrucInfo* GetScStructInfo(std::string_view code, std::int32_t setcode) const;

    bool operator==(const ScInfo&) const = default;

    // The rows in file order; absent until a table is read.
    HVMB_PROPERTY(OptionalList<ScStrucInfo>, m_scinfos, setM_scinfos)
    // Set once the file announced a positive row count.
    HVMB_PROPERTY(bool, m_bHasSCStruc, setM_bHasSCStruc, false)
    // Set by the local cache while it writes the table.
    HVMB_PROPERTY(std::optional<Date>, savedate, setSavedate)

private:
    static auto archiveMembers();
};
