#pragma once
// One quote or trade server, and one list of servers with the server in use.

#include "config/detail/Property.h"

class TradeSite {
public:
    static constexpr std::string_view kArchiveClass = "TradeSite";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static TradeSite initWithCoder(ArchiveDecoder& coder);

    // The seven configured fields; the probe flag and both times start fresh (-1.0: not measured).
    TradeSite deepcopy() const;

    bool operator==(const TradeSite&) const = default;

    HVMB_PROPERTY(std::int32_t, nport, setNport, 0)
    HVMB_PROPERTY(std::int32_t, weight, setWeight, 0)
    HVMB_PROPERTY(std::int32_t, hosttype, setHosttype, 0)
    HVMB_PROPERTY(bool, tradever, setTradever, false)
    HVMB_PROPERTY(OptionalText, sname, setSname)
    HVMB_PROPERTY(OptionalText, ip, setIp)
    HVMB_PROPERTY(OptionalText, yybids, setYybids)
    // Set by a server's own probe when it begins; cleared for every server when a search starts.
    HVMB_PROPERTY(bool, bfindbest, setBfindbest, false)
    // Seconds; -1.0 when no probe measured them.
    HVMB_PROPERTY(double, ntime, setNtime, -1.0)
    HVMB_PROPERTY(double, stime, setStime, -1.0)

private:
    static auto archiveMembers();
};

class TradeSiteInfo {
public:
    static constexpr std::string_view kArchiveClass = "TradeSiteInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static TradeSiteInfo initWithCoder(ArchiveDecoder& coder);

    // Drops the servers and the list itself; the flag and the index stay.
    void releaseSiteinfos() { tradesites_.reset(); }

    bool operator==(const TradeSiteInfo&) const = default;

    HVMB_PROPERTY(bool, bfindbest, setBfindbest, false)
    HVMB_PROPERTY(std::int32_t, nlastindex, setNlastindex, 0)
    HVMB_PROPERTY(OptionalList<TradeSite>, tradesites, setTradesites)

private:
    static auto archiveMembers();
};
