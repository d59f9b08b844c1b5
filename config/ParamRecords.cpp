#include "config/ParamRecords.h"

#include <algorithm>

#include "config/Archiving.h"

using namespace config_detail;

HqParamInfo HqParamInfo::deepcopy() const {
    HqParamInfo copy = *this;
    if (copy.njylockspan_ < 1) {
        copy.njylockspan_ = 1;
    }
    return copy;
}

void HqParamInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeBool("HqParamInfobautocheckfast", bautocheckfast_);
    coder.encodeBool("HqParamInfobautorefreshhq", bautorefreshhq_);
    coder.encodeInt("HqParamInfonhqrefreshspan", nhqrefreshspan_);
    coder.encodeInt("HqParamInfonsortrefreshspan", nsortrefreshspan_);
    coder.encodeInt("HqParamInfonfontsize", nfontsize_);
    coder.encodeInt("HqParamInfonjylockspan", njylockspan_);
}

HqParamInfo HqParamInfo::initWithCoder(ArchiveDecoder& coder) {
    HqParamInfo params;
    params.bautocheckfast_ = coder.decodeBool("HqParamInfobautocheckfast");
    params.bautorefreshhq_ = coder.decodeBool("HqParamInfobautorefreshhq");
    params.nhqrefreshspan_ = coder.decodeInt32("HqParamInfonhqrefreshspan");
    params.nsortrefreshspan_ = coder.decodeInt32("HqParamInfonsortrefreshspan");
    params.nfontsize_ = coder.decodeInt32("HqParamInfonfontsize");
    // A panel that locks itself at once would lock the user out.
    params.njylockspan_ = std::max(coder.decodeInt32("HqParamInfonjylockspan"), 1);
    return params;
}

void ZxLinks::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeText(coder, "ZxLinksname", zxname_);
    encodeText(coder, "ZxLinksurl", url_);
}

ZxLinks ZxLinks::initWithCoder(ArchiveDecoder& coder) {
    ZxLinks link;
    link.zxname_ = coder.decodeOptionalString("ZxLinksname");
    link.url_ = coder.decodeOptionalString("ZxLinksurl");
    return link;
}

void ZxLinkInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeRecord(coder, "ZxLinkInfomainlink", mainlink_);
    encodeList(coder, "ZxLinkInfolinkItems", linkItems_);
}

ZxLinkInfo ZxLinkInfo::initWithCoder(ArchiveDecoder& coder) {
    ZxLinkInfo links;
    links.mainlink_ = decodeRecord<ZxLinks>(coder, "ZxLinkInfomainlink");
    links.linkItems_ = decodeList<ZxLinks>(coder, "ZxLinkInfolinkItems");
    return links;
}

// The key names the quote refresh span, but it has always held the lock-screen span.
void JyParamInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("JyParamInfonhqrefreshspan", nlockscreenspan_);
}

JyParamInfo JyParamInfo::initWithCoder(ArchiveDecoder& coder) {
    JyParamInfo params;
    params.nlockscreenspan_ = coder.decodeInt32("JyParamInfonhqrefreshspan");
    return params;
}

void VersionParam::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("VersionParamversionID", versionID_);
    coder.encodeInt("VersionParamhostUpdate", hostUpdate_);
    coder.encodeInt("VersionParamriskUpdate", riskUpdate_);
    coder.encodeInt("VersionParamserviceUpdate", serviceUpdate_);
    coder.encodeInt("VersionParamzxUpdate", zxUpdate_);
    coder.encodeInt("VersionParamblzdone", blzdone_);
    coder.encodeInt("VersionParamblzdtwo", blzdtwo_);
}

VersionParam VersionParam::initWithCoder(ArchiveDecoder& coder) {
    VersionParam params;
    params.versionID_ = coder.decodeInt32("VersionParamversionID");
    params.hostUpdate_ = coder.decodeInt32("VersionParamhostUpdate");
    params.riskUpdate_ = coder.decodeInt32("VersionParamriskUpdate");
    params.serviceUpdate_ = coder.decodeInt32("VersionParamserviceUpdate");
    params.zxUpdate_ = coder.decodeInt32("VersionParamzxUpdate");
    params.blzdone_ = coder.decodeInt32("VersionParamblzdone");
    params.blzdtwo_ = coder.decodeInt32("VersionParamblzdtwo");
    return params;
}

// The keys begin with "StyleParam", one letter shorter than the class name.
void StyleParams::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("StyleParamcolorStyle", colorStyle_);
    coder.encodeInt("StyleParampaomaStyle", paomaStyle_);
    coder.encodeInt("StyleParamlanStyle", lanStyle_);
    coder.encodeInt("StyleParambackStyle", backStyle_);
    coder.encodeInt("StyleParamblzdone", blzdone_);
    coder.encodeInt("StyleParamblzdtwo", blzdtwo_);
}

StyleParams StyleParams::initWithCoder(ArchiveDecoder& coder) {
    StyleParams params;
    params.colorStyle_ = coder.decodeInt32("StyleParamcolorStyle");
    params.paomaStyle_ = coder.decodeInt32("StyleParampaomaStyle");
    params.lanStyle_ = coder.decodeInt32("StyleParamlanStyle");
    params.backStyle_ = coder.decodeInt32("StyleParambackStyle");
    params.blzdone_ = coder.decodeInt32("StyleParamblzdone");
    params.blzdtwo_ = coder.decodeInt32("StyleParamblzdtwo");
    return params;
}
