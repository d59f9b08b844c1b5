/*
 * Fills the built-in trade options and answers lookups against them by linear search, with an
 * absent list matching nothing. It also names the currencies.
 */
#include "config/Tradeccf.h"

#include <algorithm>

namespace {

bool listHolds(const OptionalList<std::string>& list, std::string_view text) {
    return list && std::find(list->begin(), list->end(), text) != list->end();
}

}  // namespace

// Leaves zyckgpdms and the numeric options as they are. Until this has run, the company lists are
// absent unless set otherwise.
void Tradeccf::loadTradeccf() {
    bweaktip_ = false;
    m_bjjzndtex_ = true;
    lcgsdm_ = std::vector<std::string>{"88", "98"};
    exceptlcgsdm_ = std::vector<std::string>{"88"};
    Gsdm_Selgd first;
    first.setType(0);
    first.setGsdm("98");
    Gsdm_Selgd second;
    second.setType(1);
    second.setGsdm("99");
    gsdm_selgds_ = std::vector<Gsdm_Selgd>{first, second};
}

bool Tradeccf::Islcgsdm(std::string_view gsdm) const {
    return listHolds(lcgsdm_, gsdm);
}

bool Tradeccf::IsExceptLcgsdm(std::string_view gsdm) const {
    return listHolds(exceptlcgsdm_, gsdm);
}

// The built-in prefixes count even when zyckgpdms is absent. An empty text in that list would
// match every code, since every text starts with it.
bool Tradeccf::IsZyckgpdm(std::string_view code) const {
    for (std::string_view prefix : {"09", "104", "105", "106", "107"}) {
        if (code.starts_with(prefix)) {
            return true;
        }
    }
    if (zyckgpdms_) {
        for (const std::string& prefix : *zyckgpdms_) {
            if (code.starts_with(prefix)) {
                return true;
            }
        }
    }
    return false;
}

// With the built-in entries, "98" gives 0, "99" gives 1 and "88" gives -1.
std::int32_t Tradeccf::GetGsType(std::string_view gsdm) const {
    if (gsdm_selgds_) {
        for (const Gsdm_Selgd& entry : *gsdm_selgds_) {
            if (entry.gsdm() && *entry.gsdm() == gsdm) {
                return entry.type();
            }
        }
    }
    return -1;
}

std::string currencyName(std::int32_t bz) {
    switch (bz) {
        case 1:
            return "美元";
        case 2:
            return "港币";
        default:
            return "人民币";
    }
}
