#pragma once
// The fund information of the login: fund companies, the customer's fund accounts and the fund
// codes on offer. The client state holds one for funds and one for the broker's wealth products.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/detail/Property.h"

class JjZhInfo {
public:
    static constexpr std::string_view kArchiveClass = "JjZhInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static JjZhInfo initWithCoder(ArchiveDecoder& coder);

    JjZhInfo deepcopy() const { return *this; }

    bool operator==(const JjZhInfo&) const = default;

    // Fund company code and name.
    HVMB_PROPERTY(OptionalText, jjgsdm, setJjgsdm)
    HVMB_PROPERTY(OptionalText, jjgsmc, setJjgsmc)
    // The fund account at that company.
    HVMB_PROPERTY(OptionalText, jjzh, setJjzh)
    // Customer name and identity document number.
    HVMB_PROPERTY(OptionalText, khmc, setKhmc)
    HVMB_PROPERTY(OptionalText, zjhm, setZjhm)
    static auto archiveMembers();
};

class JjgsInfo {
public:
    static constexpr std::string_view kArchiveClass = "JjgsInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static JjgsInfo initWithCoder(ArchiveDecoder& coder);

    JjgsInfo deepcopy() const { return *this; }

    bool operator==(const JjgsInfo&) const = default;

    HVMB_PROPERTY(std::int32_t, njjbs, setNjjbs, 0)
    HVMB_PROPERTY(OptionalText, jjgsdm, setJjgsdm)
    HVMB_PROPERTY(OptionalText, jjgsmc, setJjgsmc)
    // "<code> <name>".
    HVMB_PROPERTY(OptionalText, jjgsdesc, setJjgsdesc)
    static auto archiveMembers();
};

class JjdmInfo {
public:
    static constexpr std::string_view kArchiveClass = "JjdmInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static JjdmInfo initWithCoder(ArchiveDecoder& coder);

    JjdmInfo deepcopy() const { return *this; }

    // "<fund code> <fund name>".
    std::string GetJjDescribe2() const;
    // "<fund code> <fund name>(<status text>)".
    std::string GetJjDescribe() const;

    bool operator==(const JjdmInfo&) const = default;

    // 1 colours the fund's rows red.
    HVMB_PROPERTY(std::int32_t, njjbs, setNjjbs, 0)
    // Minimum holding and maximum redemption, in units.
    HVMB_PROPERTY(float, zdcyfe, setZdcyfe, 0.0f)
    HVMB_PROPERTY(double, zgshfe, setZgshfe, 0.0)
    // Net asset value.
    HVMB_PROPERTY(float, jjjz, setJjjz, 0.0f)
    // Minimum purchase amounts for individuals and for institutions.
    HVMB_PROPERTY(float, grzdsgje, setGrzdsgje, 0.0f)
    HVMB_PROPERTY(float, frzdsgje, setFrzdsgje, 0.0f)
    // 0 open for purchase, 1 open for subscription, other values neither.
    HVMB_PROPERTY(std::int32_t, njjjyzt, setNjjjyzt, 0)
    HVMB_PROPERTY(OptionalText, jjgsdm, setJjgsdm)
    HVMB_PROPERTY(OptionalText, jjdm, setJjdm)
    HVMB_PROPERTY(OptionalText, jjmc, setJjmc)
    HVMB_PROPERTY(OptionalText, jjjyzt, setJjjyzt)
    static auto archiveMembers();
};

class JjInfo {
public:
    static constexpr std::string_view kArchiveClass = "JjInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    // The three lists and the date only: the look-ups, status lists and counts are left empty, to
    // be rebuilt by adding the entries to a fresh information.
    static JjInfo initWithCoder(ArchiveDecoder& coder);

    using Date = std::chrono::system_clock::time_point;  // the archives' date

    // Drops the lists, look-ups and status text and zeroes the counts; the query flag, the
    // status number and the save date stay.
    void releasejjinfos();

    // Appending keeps the look-ups, status lists and counts in step with the lists.
    void addJjgs(JjgsInfo company);
    // The look-up by company code keeps the later of two accounts at one company.
    void addJjzh(JjZhInfo account);
    void addJjdm(JjdmInfo fund);

    const JjdmInfo* GetJjdmInfo(std::string_view jjdm) const;
    const JjZhInfo* GetJjzhInfo(std::string_view jjgsdm) const;
    // GetJjDescribe2() of the fund, or the code itself when there is no such fund.
    std::string GetJJDescribe(std::string_view jjdm) const;

    // The funds open for purchase (status 0) and for subscription (status 1), in list order;
    // absent together with the fund list.
    std::optional<std::vector<const JjdmInfo*>> jjsgdminfo() const { return fundsAt(jjsgIndex_); }
    std::optional<std::vector<const JjdmInfo*>> jjrgdminfo() const { return fundsAt(jjrgIndex_); }
    bool hasJjzhdict() const { return jjzhIndex_.has_value(); }
    bool hasJjdmdict() const { return jjdmIndex_.has_value(); }

    bool operator==(const JjInfo&) const = default;

    HVMB_PROPERTY(bool, bqueryjjzhflag, setBqueryjjzhflag, false)
    HVMB_PROPERTY(std::int16_t, njjzhztbz, setNjjzhztbz, 0)
    // Numbers of funds in the fund list and in the two status lists.
    HVMB_PROPERTY(std::int16_t, njjnum, setNjjnum, 0)
    HVMB_PROPERTY(std::int16_t, nkrgjjnum, setNkrgjjnum, 0)
    HVMB_PROPERTY(std::int16_t, nksgjjnum, setNksgjjnum, 0)
    HVMB_PROPERTY(OptionalText, strjjzhztbz, setStrjjzhztbz)
    // Set by the local cache only while it writes the information.
    HVMB_PROPERTY(std::optional<Date>, savedate, setSavedate)
    // Companies, fund accounts and fund codes in reply order.
    HVMB_PROPERTY(OptionalList<JjgsInfo>, jjgsinfo, setJjgsinfo)
    HVMB_PROPERTY(OptionalList<JjZhInfo>, jjzhinfo, setJjzhinfo)
    HVMB_PROPERTY(OptionalList<JjdmInfo>, jjdminfo, setJjdminfo)

private:
    std::optional<std::vector<const JjdmInfo*>> fundsAt(
        const std::optional<std::vector<std::size_t>>& at) const;

    // Positions in the lists, so that a copy of the information refers to its own entries.
    std::optional<std::map<std::string, std::size_t>> jjzhIndex_;
    std::optional<std::map<std::string, std::size_t>> jjdmIndex_;
    std::optional<std::vector<std::size_t>> jjsgIndex_;
    std::optional<std::vector<std::size_t>> jjrgIndex_;
    static auto archiveMembers();
};
