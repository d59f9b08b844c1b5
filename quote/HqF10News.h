#pragma once
// Company information (F10) sections and texts (4211, 4212) and information titles and texts
// (4630, 4631).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quote/QuoteRecords.h"

std::vector<std::uint8_t> getF10CFGReq_ALL(std::string_view gpcode, std::int32_t setcode);
void getF10CFGAsn_ALL(std::span<const std::uint8_t> packet, std::vector<F10Title_Unit>& list);

// 104 bytes for a six-digit code; the path sits in an 80-byte field.
std::vector<std::uint8_t> getF10TxtReqEx(std::string_view gpcode, std::int32_t setcode, std::int32_t which,
                                         std::string_view path, std::int32_t nOffset, std::int32_t nLength);
std::string getF10TxtAsnEx(std::span<const std::uint8_t> packet);

// The older section list and text (4611, 4612): 100-byte records with a 12-byte title, and a path
// that is written without padding. The list is emptied first; the text is all L bytes.
std::vector<std::uint8_t> getF10CFGReq(std::string_view gpcode, std::int32_t setcode);
void getF10CFGAsn(std::span<const std::uint8_t> packet, std::vector<F10Title_Unit>& f10title_data);
std::vector<std::uint8_t> getF10TxtReq(std::string_view gpcode, std::int32_t setcode, std::int32_t which,
                                       std::string_view path, std::int32_t nOffset, std::int32_t nLength);
std::string getF10TxtAsn(std::span<const std::uint8_t> packet);

// 74 bytes: code, industry and category each in an 11-byte field.
std::vector<std::uint8_t> getInfoTitleDataReq(std::int32_t type, std::int32_t startx, std::int32_t wantnum,
                                              std::string_view gpcode, std::int32_t setcode,
                                              std::string_view hyStr, std::string_view flStr);
struct InfoTitleResult {
    std::int32_t RESULTSTAT = 0;
    std::int32_t TOTALNUM = 0;
    std::int32_t TITLENUM = 0;  // the titles read
    std::optional<std::vector<MineInfo>> INFOTITLE;
    bool operator==(const InfoTitleResult&) const = default;
};
InfoTitleResult getInfoTitleDataAns(std::int32_t status, std::span<const std::uint8_t> packet);

// 114 bytes: the file name in a 100-byte field.
std::vector<std::uint8_t> getInfoTextDataReq(std::int32_t type, std::int32_t startx, std::int32_t wantnum,
                                             std::string_view fileName);
struct InfoTextResult {
    std::int32_t RESULTSTAT = 0;
    std::int32_t TOTALNUM = 0;  // the announced text length
    std::string INFODATA;       // the raw bytes present
    std::string INFOTEXT;
    bool operator==(const InfoTextResult&) const = default;
};
InfoTextResult getInfoTextDataAns(std::int32_t status, std::span<const std::uint8_t> packet);
