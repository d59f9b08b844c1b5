#include "config/CacheRecords.h"

#include "config/Archiving.h"

using namespace config_detail;

void GpdmlInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeList(coder, "szGpdlm", szGPArray_);
    encodeList(coder, "shGpdlm", shGPArray_);
    if (savedate_) {
        coder.encodeDate(kSavedateKey, *savedate_);
    }
}

GpdmlInfo GpdmlInfo::initWithCoder(ArchiveDecoder& coder) {
    GpdmlInfo info;
    info.szGPArray_ = decodeList<StockInfo>(coder, "szGpdlm");
    info.shGPArray_ = decodeList<StockInfo>(coder, "shGpdlm");
    info.savedate_ = coder.decodeDate(kSavedateKey);
    return info;
}

DataLitj DataLitj::deepcopy(Date now) const {
    DataLitj copy = *this;
    copy.savedate_ = now;
    return copy;
}

void DataLitj::clean(Date now) {
    Wifisndlen_ = 0.0f;
    Wifircvlen_ = 0.0f;
    g3sndlen_ = 0.0f;
    g3rcvlen_ = 0.0f;
    cleandate_ = now;
}

void DataLitj::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeFloat("DataLitjWifisndlen", Wifisndlen_);
    coder.encodeFloat("DataLitjWifircvlen", Wifircvlen_);
    coder.encodeFloat("DataLitjg3sndlen", g3sndlen_);
    coder.encodeFloat("DataLitjg3rcvlen", g3rcvlen_);
    if (savedate_) {
        coder.encodeDate("DataLitjsavedate", *savedate_);
    }
    if (cleandate_) {
        coder.encodeDate("DataLitjcleandate", *cleandate_);
    }
}

DataLitj DataLitj::initWithCoder(ArchiveDecoder& coder) {
    DataLitj counters;
    counters.Wifisndlen_ = coder.decodeFloat("DataLitjWifisndlen");
    counters.Wifircvlen_ = coder.decodeFloat("DataLitjWifircvlen");
    counters.g3sndlen_ = coder.decodeFloat("DataLitjg3sndlen");
    counters.g3rcvlen_ = coder.decodeFloat("DataLitjg3rcvlen");
    counters.savedate_ = coder.decodeDate("DataLitjsavedate");
    counters.cleandate_ = coder.decodeDate("DataLitjcleandate");
    return counters;
}

void HttpProxyInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeBool("HttpProxyUseFlag", beUsedFlag_);
    encodeText(coder, "HttpProxyAddress", httpProxyAddress_);
    encodeText(coder, "HttpProxyPort", httpProxyPort_);
    encodeText(coder, "HttpProxyUsername", httpProxyUsername_);
    coder.encodeString("HttpProxyPassword", "");
}

HttpProxyInfo HttpProxyInfo::initWithCoder(ArchiveDecoder& coder) {
    HttpProxyInfo info;
    info.beUsedFlag_ = coder.decodeBool("HttpProxyUseFlag");
    info.httpProxyAddress_ = coder.decodeOptionalString("HttpProxyAddress");
    info.httpProxyPort_ = coder.decodeOptionalString("HttpProxyPort");
    info.httpProxyUsername_ = coder.decodeOptionalString("HttpProxyUsername");
    info.httpProxyPassword_ = coder.decodeOptionalString("HttpProxyPassword");
    return info;
}

void gridCellInfoForCache::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeList(coder, "gridCellInfoForCacheArray", gridCellInfoArray_);
}

gridCellInfoForCache gridCellInfoForCache::initWithCoder(ArchiveDecoder& coder) {
    gridCellInfoForCache cache;
    cache.gridCellInfoArray_ = decodeList<GridCellInfo>(coder, "gridCellInfoForCacheArray");
    return cache;
}
