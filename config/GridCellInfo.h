#pragma once
// One column of the quote list as the broker configures it.

#include "config/detail/Property.h"

class GridCellInfo {
public:
    static constexpr std::string_view kArchiveClass = "GridCellInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static GridCellInfo initWithCoder(ArchiveDecoder& coder);

    GridCellInfo deepcopy() const { return *this; }

    bool operator==(const GridCellInfo&) const = default;

    HVMB_PROPERTY(std::int32_t, cellID, setCellID, 0)
    HVMB_PROPERTY(OptionalText, cellName, setCellName)
    // Points.
    HVMB_PROPERTY(std::int32_t, cellWidth, setCellWidth, 0)
    // -1 when the configuration gives none.
    HVMB_PROPERTY(std::int32_t, cellSortID, setCellSortID, 0)
    HVMB_PROPERTY(bool, cellShowFlag, setCellShowFlag, false)
    HVMB_PROPERTY(bool, cellFixFlag, setCellFixFlag, false)
    HVMB_PROPERTY(std::int32_t, cellMarktet, setCellMarktet, 0)

private:
    static auto archiveMembers();
};
