/*
 * Archives a server and a server list, each through one member table shared by encoding and
 * decoding, and makes fresh copies of a server. Probe results stay out of the archive.
 */
#include "config/TradeSite.h"

#include "config/Archiving.h"

using namespace config_detail;

// Copies everything, then resets the probe's fields, so a field added later is carried over unless
// it is reset here.
TradeSite TradeSite::deepcopy() const {
    TradeSite copy = *this;
    copy.bfindbest_ = false;
    copy.ntime_ = -1.0;
    copy.stime_ = -1.0;
    return copy;
}

// The return type is deduced, so this must stand above the coder methods that call it.
auto TradeSite::archiveMembers() {
    return std::tuple{member("TradeSitenport", &TradeSite::nport_),
                      member("TradeSiteweight", &TradeSite::weight_),
                      member("TradeSitehosttype", &TradeSite::hosttype_),
                      member("TradeSitetradever", &TradeSite::tradever_),
                      member("TradeSitesname", &TradeSite::sname_),
                      member("TradeSiteip", &TradeSite::ip_),
                      member("TradeSiteyybids", &TradeSite::yybids_)};
}

void TradeSite::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

TradeSite TradeSite::initWithCoder(ArchiveDecoder& coder) {
    TradeSite record;
    decodeMembers(coder, record, archiveMembers());
    // Not archived: a decoded server has measured nothing, and its times read as zero.
    record.ntime_ = 0.0;
    // Replaces the default of -1.0, so a decoded server does not compare equal to its deepcopy().
    record.stime_ = 0.0;
    return record;
}

// Unlike a single server's flag, the list's bfindbest is archived.
auto TradeSiteInfo::archiveMembers() {
    return std::tuple{member("TradeSiteInfobfindbest", &TradeSiteInfo::bfindbest_),
                      member("TradeSiteInfonlastindex", &TradeSiteInfo::nlastindex_),
                      member("TradeSiteInfotradesites", &TradeSiteInfo::tradesites_)};
}

void TradeSiteInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

TradeSiteInfo TradeSiteInfo::initWithCoder(ArchiveDecoder& coder) {
    TradeSiteInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
