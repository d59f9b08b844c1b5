#include "config/YhxxInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

std::string Yhxxmx::GetBzStr() const {
    switch (nbz_) {
        case 1:
            return "美元";
        case 2:
            return "港币";
        default:
            return "人民币";
    }
}

void Yhxxmx::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeText(coder, "Yhxxmxyhdm", yhdm_);
    encodeText(coder, "Yhxxmxyhmc", yhmc_);
    encodeText(coder, "Yhxxmxyhzh", yhzh_);
    encodeText(coder, "Yhxxmxzjzh", zjzh_);
    coder.encodeInt("Yhxxmxbz", nbz_);
    coder.encodeInt("Yhxxmxzrmm", nzrmmflag_);
    coder.encodeInt("Yhxxmxzcmm", nzcmmflag_);
    coder.encodeInt("Yhxxmxyhyemm", nyemmflag_);
}

Yhxxmx Yhxxmx::initWithCoder(ArchiveDecoder& coder) {
    Yhxxmx link;
    link.yhdm_ = coder.decodeOptionalString("Yhxxmxyhdm");
    link.yhmc_ = coder.decodeOptionalString("Yhxxmxyhmc");
    link.yhzh_ = coder.decodeOptionalString("Yhxxmxyhzh");
    link.zjzh_ = coder.decodeOptionalString("Yhxxmxzjzh");
    link.nbz_ = coder.decodeInt32("Yhxxmxbz");
    link.nzrmmflag_ = coder.decodeInt32("Yhxxmxzrmm");
    link.nzcmmflag_ = coder.decodeInt32("Yhxxmxzcmm");
    link.nyemmflag_ = coder.decodeInt32("Yhxxmxyhyemm");
    return link;
}

const Yhxxmx* YhxxInfo::GetYhmxFromYhmc(std::string_view text) const {
    if (yhmxs_) {
        for (const Yhxxmx& link : *yhmxs_) {
            if (link.yhdm().value_or("") + "  " + link.yhmc().value_or("") == text) {
                return &link;
            }
        }
    }
    return nullptr;
}

const Yhxxmx* YhxxInfo::GetYhmxFromzjzh(std::string_view zjzh) const {
    if (yhmxs_) {
        for (const Yhxxmx& link : *yhmxs_) {
            if (link.zjzh() && *link.zjzh() == zjzh) {
                return &link;
            }
        }
    }
    return nullptr;
}

void YhxxInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeList(coder, "YhxxInfoyhmxs", yhmxs_);
    if (savedate_) {
        coder.encodeDate("YhxxInfosavedate", *savedate_);
    }
}

YhxxInfo YhxxInfo::initWithCoder(ArchiveDecoder& coder) {
    YhxxInfo info;
    info.yhmxs_ = decodeList<Yhxxmx>(coder, "YhxxInfoyhmxs");
    info.savedate_ = coder.decodeDate("YhxxInfosavedate");
    return info;
}
