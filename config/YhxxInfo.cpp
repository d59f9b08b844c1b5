/*
 * Archives the bank links and finds one by its display text or fund account. Lookups walk the
 * links in order and hand out a pointer into the list itself, so it must not be kept once the list
 * is replaced or released.
 */
#include "config/YhxxInfo.h"

#include "config/Archiving.h"
#include "config/Tradeccf.h"

using namespace config_detail;

std::string Yhxxmx::GetBzStr() const {
    return currencyName(nbz_);
}

// Pairs each key with its field by name, not by position; encoding and decoding both go through
// this table.
auto Yhxxmx::archiveMembers() {
    return std::tuple{member("Yhxxmxyhdm", &Yhxxmx::yhdm_),      member("Yhxxmxyhmc", &Yhxxmx::yhmc_),
                      member("Yhxxmxyhzh", &Yhxxmx::yhzh_),      member("Yhxxmxzjzh", &Yhxxmx::zjzh_),
                      member("Yhxxmxbz", &Yhxxmx::nbz_),         member("Yhxxmxzrmm", &Yhxxmx::nzrmmflag_),
                      member("Yhxxmxzcmm", &Yhxxmx::nzcmmflag_), member("Yhxxmxyhyemm", &Yhxxmx::nyemmflag_)};
}

void Yhxxmx::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

Yhxxmx Yhxxmx::initWithCoder(ArchiveDecoder& coder) {
    Yhxxmx record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

const Yhxxmx* YhxxInfo::GetYhmxFromYhmc(std::string_view text) const {
    if (yhmxs_) {
        for (const Yhxxmx& link : *yhmxs_) {
            // An absent code or name counts as empty, so a link with neither matches a text of
            // just two blanks.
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
            // A link without a fund account is passed over, even when the text sought is empty.
            if (link.zjzh() && *link.zjzh() == zjzh) {
                return &link;
            }
        }
    }
    return nullptr;
}

// bqueryyhflag is left out, so a decoded list starts with it false.
auto YhxxInfo::archiveMembers() {
    return std::tuple{member("YhxxInfoyhmxs", &YhxxInfo::yhmxs_),
                      member("YhxxInfosavedate", &YhxxInfo::savedate_)};
}

void YhxxInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

YhxxInfo YhxxInfo::initWithCoder(ArchiveDecoder& coder) {
    YhxxInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
