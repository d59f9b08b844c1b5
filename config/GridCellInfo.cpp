/*
 * Archives and restores one quote-list column through a single table of keys and members, which
 * encoding and decoding share.
 */
#include "config/GridCellInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

// The keys are the stored format and must stay as they are, even where they differ from the
// member's spelling, as with cellMarktet_ and "GridCellInfoCellMarket".
auto GridCellInfo::archiveMembers() {
    return std::tuple{member("GridCellInfoCellID", &GridCellInfo::cellID_),
                      member("GridCellInfoCellName", &GridCellInfo::cellName_),
                      member("GridCellInfoCellWidth", &GridCellInfo::cellWidth_),
                      member("GridCellInfoCellSortID", &GridCellInfo::cellSortID_),
                      member("GridCellInfoCellShowFlag", &GridCellInfo::cellShowFlag_),
                      member("GridCellInfoCellFixFlag", &GridCellInfo::cellFixFlag_),
                      member("GridCellInfoCellMarket", &GridCellInfo::cellMarktet_)};
}

void GridCellInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

GridCellInfo GridCellInfo::initWithCoder(ArchiveDecoder& coder) {
    GridCellInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
