#pragma once
// One entry of a code table.

#include "config/detail/Property.h"

class StockInfo {
public:
    static constexpr std::string_view kArchiveClass = "StockInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static StockInfo initWithCoder(ArchiveDecoder& coder);

    bool operator==(const StockInfo&) const = default;

    // 0 Shenzhen, 1 Shanghai.
    HVMB_PROPERTY(std::int32_t, setcode, setSetcode, 0)
    HVMB_PROPERTY(OptionalText, gpcode, setGpcode)
    HVMB_PROPERTY(OptionalText, gpname, setGpname)
    // Pinyin initials of the name, upper case.
    HVMB_PROPERTY(OptionalText, gpspell, setGpspell)

private:
    static auto archiveMembers();
};
