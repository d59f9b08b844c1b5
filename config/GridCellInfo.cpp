#include "config/GridCellInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

void GridCellInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("GridCellInfoCellID", cellID_);
    encodeText(coder, "GridCellInfoCellName", cellName_);
    coder.encodeInt("GridCellInfoCellWidth", cellWidth_);
    coder.encodeInt("GridCellInfoCellSortID", cellSortID_);
    coder.encodeBool("GridCellInfoCellShowFlag", cellShowFlag_);
    coder.encodeBool("GridCellInfoCellFixFlag", cellFixFlag_);
    coder.encodeInt("GridCellInfoCellMarket", cellMarktet_);
}

GridCellInfo GridCellInfo::initWithCoder(ArchiveDecoder& coder) {
    GridCellInfo cell;
    cell.cellID_ = coder.decodeInt32("GridCellInfoCellID");
    cell.cellName_ = coder.decodeOptionalString("GridCellInfoCellName");
    cell.cellWidth_ = coder.decodeInt32("GridCellInfoCellWidth");
    cell.cellSortID_ = coder.decodeInt32("GridCellInfoCellSortID");
    cell.cellShowFlag_ = coder.decodeBool("GridCellInfoCellShowFlag");
    cell.cellFixFlag_ = coder.decodeBool("GridCellInfoCellFixFlag");
    cell.cellMarktet_ = coder.decodeInt32("GridCellInfoCellMarket");
    return cell;
}
