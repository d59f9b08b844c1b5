/*
 * Archives the parameter records and restores them. Each class lists its keys and fields once, and
 * its encoder and decoder both walk that list, decoding into a record that starts out with the
 * class defaults. Only the quote parameters can also be salvaged, and only they are corrected on
 * the way: their lock span is raised to at least 1 when copied, decoded or salvaged. Each member
 * list must stay above its users, because its return type is deduced from its body.
 */
#include "config/ParamRecords.h"

#include <algorithm>

#include "config/Archiving.h"

using namespace config_detail;

// Raises the span in the copy only: a source holding 0 keeps it and the copy holds 1, while 30
// passes unchanged. A plain copy assignment skips this correction.
HqParamInfo HqParamInfo::deepcopy() const {
    HqParamInfo copy = *this;
    copy.njylockspan_ = std::max(copy.njylockspan_, 1);
    return copy;
}

auto HqParamInfo::archiveMembers() {
    return std::tuple{member("HqParamInfobautocheckfast", &HqParamInfo::bautocheckfast_),
                      member("HqParamInfobautorefreshhq", &HqParamInfo::bautorefreshhq_),
                      member("HqParamInfonhqrefreshspan", &HqParamInfo::nhqrefreshspan_),
                      member("HqParamInfonsortrefreshspan", &HqParamInfo::nsortrefreshspan_),
                      member("HqParamInfonfontsize", &HqParamInfo::nfontsize_),
                      member("HqParamInfonjylockspan", &HqParamInfo::njylockspan_)};
}

void HqParamInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

HqParamInfo HqParamInfo::initWithCoder(ArchiveDecoder& coder) {
    HqParamInfo record;
    decodeMembers(coder, record, archiveMembers());
    // A panel that locks itself at once would lock the user out.
    record.njylockspan_ = std::max(record.njylockspan_, 1);
    return record;
}

// The fallback values come from the caller, so a damaged member can return to the configured value
// instead of the one built into the class.
HqParamInfo HqParamInfo::salvageWithCoder(ArchiveDecoder& coder, const HqParamInfo& defaults,
                                          std::size_t& unread) {
    HqParamInfo record;
    // Ties the published count to the list: a seventh member without a matching kArchivedMembers
    // fails to compile.
    static_assert(std::tuple_size_v<decltype(archiveMembers())> == kArchivedMembers);
    unread = salvageMembers(coder, record, defaults, archiveMembers());
    // Has to follow the salvage, since a span below 1 may come from the archive or from
    // `defaults`.
    record.njylockspan_ = std::max(record.njylockspan_, 1);
    return record;
}

auto ZxLinks::archiveMembers() {
    return std::tuple{member("ZxLinksname", &ZxLinks::zxname_), member("ZxLinksurl", &ZxLinks::url_)};
}

void ZxLinks::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

ZxLinks ZxLinks::initWithCoder(ArchiveDecoder& coder) {
    ZxLinks record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

// The main link and the list entries are ZxLinks records, which bring their own keys and coder
// functions. A change to the ZxLinks keys therefore reaches this archive as well.
auto ZxLinkInfo::archiveMembers() {
    return std::tuple{member("ZxLinkInfomainlink", &ZxLinkInfo::mainlink_),
                      member("ZxLinkInfolinkItems", &ZxLinkInfo::linkItems_)};
}

void ZxLinkInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

ZxLinkInfo ZxLinkInfo::initWithCoder(ArchiveDecoder& coder) {
    ZxLinkInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

// The key names the quote refresh span, but it has always held the lock-screen span.
auto JyParamInfo::archiveMembers() {
    // The key is part of the stored format. Renaming it to suit the field would leave the span in
    // existing archives under a key that is no longer looked up.
    return std::tuple{member("JyParamInfonhqrefreshspan", &JyParamInfo::nlockscreenspan_)};
}

void JyParamInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

JyParamInfo JyParamInfo::initWithCoder(ArchiveDecoder& coder) {
    JyParamInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

auto VersionParam::archiveMembers() {
    return std::tuple{member("VersionParamversionID", &VersionParam::versionID_),
                      member("VersionParamhostUpdate", &VersionParam::hostUpdate_),
                      member("VersionParamriskUpdate", &VersionParam::riskUpdate_),
                      member("VersionParamserviceUpdate", &VersionParam::serviceUpdate_),
                      member("VersionParamzxUpdate", &VersionParam::zxUpdate_),
                      member("VersionParamblzdone", &VersionParam::blzdone_),
                      member("VersionParamblzdtwo", &VersionParam::blzdtwo_)};
}

void VersionParam::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

VersionParam VersionParam::initWithCoder(ArchiveDecoder& coder) {
    VersionParam record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

// The keys begin with "StyleParam", one letter shorter than the class name.
auto StyleParams::archiveMembers() {
    // These spellings are stored too, so they cannot be derived from kArchiveClass, which ends in
    // an "s" that they lack.
    return std::tuple{member("StyleParamcolorStyle", &StyleParams::colorStyle_),
                      member("StyleParampaomaStyle", &StyleParams::paomaStyle_),
                      member("StyleParamlanStyle", &StyleParams::lanStyle_),
                      member("StyleParambackStyle", &StyleParams::backStyle_),
                      member("StyleParamblzdone", &StyleParams::blzdone_),
                      member("StyleParamblzdtwo", &StyleParams::blzdtwo_)};
}

void StyleParams::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

StyleParams StyleParams::initWithCoder(ArchiveDecoder& coder) {
    StyleParams record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
