/*
 * Archives one code table entry and reads it back through a single member table, so that writing
 * and reading use the same key for each field.
 */
#include "config/StockInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

auto StockInfo::archiveMembers() {
    return std::tuple{
        member("StockInfoSetcode", &StockInfo::setcode_), member("StockInfoGpcode", &StockInfo::gpcode_),
        member("StockInfoGpname", &StockInfo::gpname_), member("StockInfoGpspell", &StockInfo::gpspell_)};
}

void StockInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

StockInfo StockInfo::initWithCoder(ArchiveDecoder& coder) {
    StockInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
