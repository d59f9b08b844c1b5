/*
 * Converts four small cache records to and from a keyed archive. Each encodeWithCoder is paired
 * with an initWithCoder that starts from a default record and fills it under the same keys, so a
 * key has to change on both sides at once. Two of the records draw both directions from one
 * archiveMembers() table, while the other two spell their keys out in each method.
 */
#include "config/CacheRecords.h"

#include "config/Archiving.h"

using namespace config_detail;

void GpdmlInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeList(coder, "szGpdlm", szGPArray_);
    encodeList(coder, "shGpdlm", shGPArray_);
    // An unset date leaves no entry under the key, instead of a made-up date.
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

// savedate_ keeps its value: the counters restart from zero and cleandate_ tells since when they
// count.
void DataLitj::clean(Date now) {
    Wifisndlen_ = 0.0f;
    Wifircvlen_ = 0.0f;
    g3sndlen_ = 0.0f;
    g3rcvlen_ = 0.0f;
    cleandate_ = now;
}

// The return type is deduced from this body, so the definition has to stand above the two methods
// that call it. A field added here is both written and read.
auto DataLitj::archiveMembers() {
    return std::tuple{member("DataLitjWifisndlen", &DataLitj::Wifisndlen_),
                      member("DataLitjWifircvlen", &DataLitj::Wifircvlen_),
                      member("DataLitjg3sndlen", &DataLitj::g3sndlen_),
                      member("DataLitjg3rcvlen", &DataLitj::g3rcvlen_),
                      member("DataLitjsavedate", &DataLitj::savedate_),
                      member("DataLitjcleandate", &DataLitj::cleandate_)};
}

void DataLitj::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

DataLitj DataLitj::initWithCoder(ArchiveDecoder& coder) {
    DataLitj record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

void HttpProxyInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeBool("HttpProxyUseFlag", beUsedFlag_);
    encodeText(coder, "HttpProxyAddress", httpProxyAddress_);
    encodeText(coder, "HttpProxyPort", httpProxyPort_);
    encodeText(coder, "HttpProxyUsername", httpProxyUsername_);
    // httpProxyPassword_ itself is not passed on, so a record that holds one does not get it back
    // from its own archive.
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

auto gridCellInfoForCache::archiveMembers() {
    return std::tuple{member("gridCellInfoForCacheArray", &gridCellInfoForCache::gridCellInfoArray_)};
}

void gridCellInfoForCache::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

gridCellInfoForCache gridCellInfoForCache::initWithCoder(ArchiveDecoder& coder) {
    gridCellInfoForCache record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

gridCellInfoForCache gridCellInfoForCache::salvageWithCoder(ArchiveDecoder& coder, std::size_t& dropped) {
    gridCellInfoForCache record;
    // Takes the key from the first entry of archiveMembers(), so the list has to stay first there
    // for this to read what encodeWithCoder wrote.
    record.gridCellInfoArray_ = salvageList<GridCellInfo>(coder, std::get<0>(archiveMembers()).key, dropped);
    return record;
}
