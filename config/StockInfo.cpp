#include "config/StockInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

void StockInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("StockInfoSetcode", setcode_);
    encodeText(coder, "StockInfoGpcode", gpcode_);
    encodeText(coder, "StockInfoGpname", gpname_);
    encodeText(coder, "StockInfoGpspell", gpspell_);
}

StockInfo StockInfo::initWithCoder(ArchiveDecoder& coder) {
    StockInfo stock;
    stock.setcode_ = coder.decodeInt32("StockInfoSetcode");
    stock.gpcode_ = coder.decodeOptionalString("StockInfoGpcode");
    stock.gpname_ = coder.decodeOptionalString("StockInfoGpname");
    stock.gpspell_ = coder.decodeOptionalString("StockInfoGpspell");
    return stock;
}
