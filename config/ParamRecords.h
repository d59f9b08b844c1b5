#pragma once
// The broker's parameter records: quote parameters, information links, trade, version and style
// parameters. The configuration holds the configured values; the client state works on copies.

#include <cstddef>

#include "config/detail/Property.h"

class HqParamInfo {
public:
    static constexpr std::string_view kArchiveClass = "HqParamInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static HqParamInfo initWithCoder(ArchiveDecoder& coder);
    // The same from a file that may be damaged: a member of the wrong type takes its value from
    // `defaults`; `unread` counts those.
    static constexpr std::size_t kArchivedMembers = 6;
    static HqParamInfo salvageWithCoder(ArchiveDecoder& coder, const HqParamInfo& defaults,
                                        std::size_t& unread);

    // The lock span is never below 1 in a copy.
    HqParamInfo deepcopy() const;

    bool operator==(const HqParamInfo&) const = default;

    // Search for the fastest server before connecting.
    HVMB_PROPERTY(bool, bautocheckfast, setBautocheckfast, true)
    HVMB_PROPERTY(bool, bautorefreshhq, setBautorefreshhq, true)
    // Seconds.
    HVMB_PROPERTY(std::int32_t, nhqrefreshspan, setNhqrefreshspan, 10)
    HVMB_PROPERTY(std::int32_t, nsortrefreshspan, setNsortrefreshspan, 10)
    HVMB_PROPERTY(std::int32_t, nfontsize, setNfontsize, 16)
    // Idle minutes before the trade panel locks itself.
    HVMB_PROPERTY(std::int32_t, njylockspan, setNjylockspan, 30)

private:
    static auto archiveMembers();
};

class ZxLinks {
public:
    static constexpr std::string_view kArchiveClass = "ZxLinks";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static ZxLinks initWithCoder(ArchiveDecoder& coder);

    ZxLinks deepcopy() const { return *this; }

    bool operator==(const ZxLinks&) const = default;

    HVMB_PROPERTY(OptionalText, zxname, setZxname)
    HVMB_PROPERTY(OptionalText, url, setUrl)

private:
    static auto archiveMembers();
};

class ZxLinkInfo {
public:
    static constexpr std::string_view kArchiveClass = "ZxLinkInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static ZxLinkInfo initWithCoder(ArchiveDecoder& coder);

    // Drops the main link and the list; both become absent.
    void releaselinks() {
        mainlink_.reset();
        linkItems_.reset();
    }

    bool operator==(const ZxLinkInfo&) const = default;

    HVMB_PROPERTY(std::optional<ZxLinks>, mainlink, setMainlink)
    HVMB_PROPERTY(OptionalList<ZxLinks>, linkItems, setLinkItems)

private:
    static auto archiveMembers();
};

class JyParamInfo {
public:
    static constexpr std::string_view kArchiveClass = "JyParamInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static JyParamInfo initWithCoder(ArchiveDecoder& coder);

    // Copied as is: unlike the quote parameters' lock span, this one is not clamped.
    JyParamInfo deepcopy() const { return *this; }

    bool operator==(const JyParamInfo&) const = default;

    // Minutes.
    HVMB_PROPERTY(std::int32_t, nlockscreenspan, setNlockscreenspan, 30)

private:
    static auto archiveMembers();
};

class VersionParam {
public:
    static constexpr std::string_view kArchiveClass = "VersionParam";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static VersionParam initWithCoder(ArchiveDecoder& coder);

    VersionParam deepcopy() const { return *this; }

    bool operator==(const VersionParam&) const = default;

    HVMB_PROPERTY(std::int32_t, versionID, setVersionID, 0)
    HVMB_PROPERTY(std::int32_t, hostUpdate, setHostUpdate, 0)
    HVMB_PROPERTY(std::int32_t, riskUpdate, setRiskUpdate, 0)
    HVMB_PROPERTY(std::int32_t, serviceUpdate, setServiceUpdate, 0)
    HVMB_PROPERTY(std::int32_t, zxUpdate, setZxUpdate, 0)
    HVMB_PROPERTY(std::int32_t, blzdone, setBlzdone, 0)
    HVMB_PROPERTY(std::int32_t, blzdtwo, setBlzdtwo, 0)

private:
    static auto archiveMembers();
};

class StyleParams {
public:
    static constexpr std::string_view kArchiveClass = "StyleParams";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static StyleParams initWithCoder(ArchiveDecoder& coder);

    StyleParams deepcopy() const { return *this; }

    bool operator==(const StyleParams&) const = default;

    HVMB_PROPERTY(std::int32_t, colorStyle, setColorStyle, 0)
    // Ticker style.
    HVMB_PROPERTY(std::int32_t, paomaStyle, setPaomaStyle, 0)
    HVMB_PROPERTY(std::int32_t, lanStyle, setLanStyle, 0)
    HVMB_PROPERTY(std::int32_t, backStyle, setBackStyle, 0)
    HVMB_PROPERTY(std::int32_t, blzdone, setBlzdone, 0)
    HVMB_PROPERTY(std::int32_t, blzdtwo, setBlzdtwo, 0)

private:
    static auto archiveMembers();
};
