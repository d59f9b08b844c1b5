#pragma once
// The small records that only the local cache and its callers use: the day's code tables, the
// traffic counters, the HTTP proxy settings and the quote-list columns as the user arranged them.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "config/GridCellInfo.h"
#include "config/StockInfo.h"
#include "config/detail/Property.h"

class GpdmlInfo {
public:
    static constexpr std::string_view kArchiveClass = "GpdmlInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static GpdmlInfo initWithCoder(ArchiveDecoder& coder);

    using Date = std::chrono::system_clock::time_point;  // the archives' date
    // The save date's key is that of the shareholder accounts; existing files carry it.
    static constexpr std::string_view kSavedateKey = "GdInfosavedate";

    void releasegpdml() {
        szGPArray_.reset();
        shGPArray_.reset();
        savedate_.reset();
    }

    bool operator==(const GpdmlInfo&) const = default;

    // The Shenzhen and the Shanghai code table.
    HVMB_PROPERTY(OptionalList<StockInfo>, szGPArray, setSzGPArray)
    HVMB_PROPERTY(OptionalList<StockInfo>, shGPArray, setShGPArray)
    HVMB_PROPERTY(std::optional<Date>, savedate, setSavedate)
};

class DataLitj {
public:
    static constexpr std::string_view kArchiveClass = "DataLitj";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static DataLitj initWithCoder(ArchiveDecoder& coder);

    using Date = std::chrono::system_clock::time_point;

    // The counters and the clean date; the save date becomes `now`.
    DataLitj deepcopy(Date now = std::chrono::system_clock::now()) const;
    void clean(Date now = std::chrono::system_clock::now());

    bool operator==(const DataLitj&) const = default;

    // Bytes sent and received over Wi-Fi and over the mobile network.
    HVMB_PROPERTY(float, Wifisndlen, setWifisndlen, 0.0f)
    HVMB_PROPERTY(float, Wifircvlen, setWifircvlen, 0.0f)
    HVMB_PROPERTY(float, g3sndlen, setG3sndlen, 0.0f)
    HVMB_PROPERTY(float, g3rcvlen, setG3rcvlen, 0.0f)
    HVMB_PROPERTY(std::optional<Date>, savedate, setSavedate)
    HVMB_PROPERTY(std::optional<Date>, cleandate, setCleandate)
    static auto archiveMembers();
};

class HttpProxyInfo {
public:
    static constexpr std::string_view kArchiveClass = "HttpProxyInfo";
    // The password is never archived in clear: it is written as the empty text (the local cache
    // keeps it in the credential store). Decoding reads whatever an older file holds.
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static HttpProxyInfo initWithCoder(ArchiveDecoder& coder);

    HttpProxyInfo deepcopy() const { return *this; }

    bool operator==(const HttpProxyInfo&) const = default;

    HVMB_PROPERTY(bool, beUsedFlag, setBeUsedFlag, false)
    HVMB_PROPERTY(OptionalText, httpProxyAddress, setHttpProxyAddress, std::string())
    HVMB_PROPERTY(OptionalText, httpProxyPort, setHttpProxyPort, std::string())
    HVMB_PROPERTY(OptionalText, httpProxyUsername, setHttpProxyUsername, std::string())
    HVMB_PROPERTY(OptionalText, httpProxyPassword, setHttpProxyPassword, std::string())
};

class gridCellInfoForCache {
public:
    static constexpr std::string_view kArchiveClass = "gridCellInfoForCache";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static gridCellInfoForCache initWithCoder(ArchiveDecoder& coder);
    // The same from a file that may be damaged: a column that does not read whole is left out and
    // counted in `dropped`.
    static gridCellInfoForCache salvageWithCoder(ArchiveDecoder& coder, std::size_t& dropped);

    void releaseSiteinfos() { gridCellInfoArray_.reset(); }

    bool operator==(const gridCellInfoForCache&) const = default;

    HVMB_PROPERTY(OptionalList<GridCellInfo>, gridCellInfoArray, setGridCellInfoArray)
    static auto archiveMembers();
};
