#include "config/TradeSite.h"

#include "config/Archiving.h"

using namespace config_detail;

TradeSite TradeSite::deepcopy() const {
    TradeSite copy;
    copy.nport_ = nport_;
    copy.weight_ = weight_;
    copy.hosttype_ = hosttype_;
    copy.tradever_ = tradever_;
    copy.sname_ = sname_;
    copy.ip_ = ip_;
    copy.yybids_ = yybids_;
    return copy;
}

void TradeSite::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("TradeSitenport", nport_);
    coder.encodeInt("TradeSiteweight", weight_);
    coder.encodeInt("TradeSitehosttype", hosttype_);
    coder.encodeBool("TradeSitetradever", tradever_);
    encodeText(coder, "TradeSitesname", sname_);
    encodeText(coder, "TradeSiteip", ip_);
    encodeText(coder, "TradeSiteyybids", yybids_);
}

TradeSite TradeSite::initWithCoder(ArchiveDecoder& coder) {
    TradeSite site;
    site.nport_ = coder.decodeInt32("TradeSitenport");
    site.weight_ = coder.decodeInt32("TradeSiteweight");
    site.hosttype_ = coder.decodeInt32("TradeSitehosttype");
    site.tradever_ = coder.decodeBool("TradeSitetradever");
    site.sname_ = coder.decodeOptionalString("TradeSitesname");
    site.ip_ = coder.decodeOptionalString("TradeSiteip");
    site.yybids_ = coder.decodeOptionalString("TradeSiteyybids");
    // Not archived: a decoded server has measured nothing, and its times read as zero.
    site.bfindbest_ = false;
    site.ntime_ = 0.0;
    site.stime_ = 0.0;
    return site;
}

void TradeSiteInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeBool("TradeSiteInfobfindbest", bfindbest_);
    coder.encodeInt("TradeSiteInfonlastindex", nlastindex_);
    encodeList(coder, "TradeSiteInfotradesites", tradesites_);
}

TradeSiteInfo TradeSiteInfo::initWithCoder(ArchiveDecoder& coder) {
    TradeSiteInfo info;
    info.bfindbest_ = coder.decodeBool("TradeSiteInfobfindbest");
    info.nlastindex_ = coder.decodeInt32("TradeSiteInfonlastindex");
    info.tradesites_ = decodeList<TradeSite>(coder, "TradeSiteInfotradesites");
    return info;
}
