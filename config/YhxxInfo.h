#pragma once
// The bank links of the fund account that is logged in, for transfers between bank and
// securities account.

#include <chrono>
#include <string>
#include <string_view>

#include "config/detail/Property.h"

class Yhxxmx {
public:
    static constexpr std::string_view kArchiveClass = "Yhxxmx";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static Yhxxmx initWithCoder(ArchiveDecoder& coder);

    Yhxxmx deepcopy() const { return *this; }

    // "美元" for 1, "港币" for 2, "人民币" otherwise.
    std::string GetBzStr() const;

    bool operator==(const Yhxxmx&) const = default;

    // Bank code and name.
    HVMB_PROPERTY(OptionalText, yhdm, setYhdm)
    HVMB_PROPERTY(OptionalText, yhmc, setYhmc)
    // Bank account number.
    HVMB_PROPERTY(OptionalText, yhzh, setYhzh)
    // The fund account linked to the bank.
    HVMB_PROPERTY(OptionalText, zjzh, setZjzh)
    // Currency: 0 RMB, 1 USD, 2 HKD.
    HVMB_PROPERTY(std::int32_t, nbz, setNbz, 0)
    // Passwords a transfer or query asks for, as the bank reply gives them: 0 none, 1 the fund
    // password, 2 the bank password, any other value both. Securities to bank; bank to securities;
    // balance query.
    HVMB_PROPERTY(std::int32_t, nzcmmflag, setNzcmmflag, 0)
    HVMB_PROPERTY(std::int32_t, nzrmmflag, setNzrmmflag, 0)
    HVMB_PROPERTY(std::int32_t, nyemmflag, setNyemmflag, 0)
    static auto archiveMembers();
};

class YhxxInfo {
public:
    static constexpr std::string_view kArchiveClass = "YhxxInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static YhxxInfo initWithCoder(ArchiveDecoder& coder);

    using Date = std::chrono::system_clock::time_point;  // the archives' date

    // Drops the links, the list and the save date; the query flag stays.
    void releaseyhmxs() {
        yhmxs_.reset();
        savedate_.reset();
    }

    // The first link whose "<bank code>  <bank name>" (two blanks) is the text.
    const Yhxxmx* GetYhmxFromYhmc(std::string_view text) const;
    // The first link of the fund account.
    const Yhxxmx* GetYhmxFromzjzh(std::string_view zjzh) const;

    bool operator==(const YhxxInfo&) const = default;

    // The links in reply order.
    HVMB_PROPERTY(OptionalList<Yhxxmx>, yhmxs, setYhmxs)
    // Set by the local cache only while it writes the list.
    HVMB_PROPERTY(std::optional<Date>, savedate, setSavedate)
    // The list was loaded or received during this login; not archived.
    HVMB_PROPERTY(bool, bqueryyhflag, setBqueryyhflag, false)
    static auto archiveMembers();
};
