/*
 * Holds fund companies, fund accounts and funds in lists, with indexes that find an entry by code
 * or status. The add methods append a record and note its position in the same step, and the
 * look-ups follow that position back into the list. Positions stay valid because entries are
 * appended and dropped together, but returned pointers do not survive a later add to the same
 * list, which may move its storage.
 */
#include "config/JjInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

std::string JjdmInfo::GetJjDescribe2() const {
    return jjdm_.value_or("") + " " + jjmc_.value_or("");
}

// Code "0001", name "X" and status text "Y" give "0001 X(Y)". Absent parts become empty text, so a
// blank record gives " ()".
std::string JjdmInfo::GetJjDescribe() const {
    return jjdm_.value_or("") + " " + jjmc_.value_or("") + "(" + jjjyzt_.value_or("") + ")";
}

// Lists and indexes go together, as a position left behind would refer to a list that is gone.
// savedate_ is not touched.
void JjInfo::releasejjinfos() {
    strjjzhztbz_.reset();
    jjzhIndex_.reset();
    jjdmIndex_.reset();
    jjsgIndex_.reset();
    jjrgIndex_.reset();
    jjgsinfo_.reset();
    jjzhinfo_.reset();
    jjdminfo_.reset();
    njjnum_ = 0;
    nkrgjjnum_ = 0;
    nksgjjnum_ = 0;
}

void JjInfo::addJjgs(JjgsInfo company) {
    if (!jjgsinfo_) {
        jjgsinfo_.emplace();
    }
    jjgsinfo_->push_back(std::move(company));
}

// Accounts are indexed by company code, with "" for a missing one. A second account of the same
// company takes over the index entry; the earlier one stays in the list but GetJjzhInfo() no
// longer finds it.
void JjInfo::addJjzh(JjZhInfo account) {
    if (!jjzhinfo_) {
        jjzhinfo_.emplace();
    }
    if (!jjzhIndex_) {
        jjzhIndex_.emplace();
    }
    (*jjzhIndex_)[account.jjgsdm().value_or("")] = jjzhinfo_->size();
    jjzhinfo_->push_back(std::move(account));
}

void JjInfo::addJjdm(JjdmInfo fund) {
    if (!jjdminfo_) {
        jjdminfo_.emplace();
    }
    // The three indexes are created together, so testing this one is enough for the pushes below.
    if (!jjdmIndex_) {
        jjdmIndex_.emplace();
        jjsgIndex_.emplace();
        jjrgIndex_.emplace();
    }
    // The size before the append is the position the fund will get, so this must come before the
    // push_back.
    const std::size_t at = jjdminfo_->size();
    (*jjdmIndex_)[fund.jjdm().value_or("")] = at;
    // Status 0 goes to one index and 1 to the other; a different status enters neither but still
    // counts in njjnum_. Funds with statuses 0, 1, 4 give position lists {0} and {1}, and counts
    // 1, 1 and 3 in total.
    if (fund.njjjyzt() == 0) {
        jjsgIndex_->push_back(at);
        ++nksgjjnum_;
    } else if (fund.njjjyzt() == 1) {
        jjrgIndex_->push_back(at);
        ++nkrgjjnum_;
    }
    ++njjnum_;
    // Moved last, because the code and status are read from fund above.
    jjdminfo_->push_back(std::move(fund));
}

// Null for an unknown code or before a fund was added. If a code was added twice, the later fund
// is returned.
const JjdmInfo* JjInfo::GetJjdmInfo(std::string_view jjdm) const {
    if (!jjdmIndex_ || !jjdminfo_) {
        return nullptr;
    }
    const auto found = jjdmIndex_->find(std::string(jjdm));
    return found != jjdmIndex_->end() && found->second < jjdminfo_->size() ? &(*jjdminfo_)[found->second]
                                                                           : nullptr;
}

const JjZhInfo* JjInfo::GetJjzhInfo(std::string_view jjgsdm) const {
    if (!jjzhIndex_ || !jjzhinfo_) {
        return nullptr;
    }
    const auto found = jjzhIndex_->find(std::string(jjgsdm));
    return found != jjzhIndex_->end() && found->second < jjzhinfo_->size() ? &(*jjzhinfo_)[found->second]
                                                                           : nullptr;
}

// Falls back to the bare code, so the caller has something to show for an unknown fund.
std::string JjInfo::GetJJDescribe(std::string_view jjdm) const {
    const JjdmInfo* fund = GetJjdmInfo(jjdm);
    return fund != nullptr ? fund->GetJjDescribe2() : std::string(jjdm);
}

// No value means that the index or the fund list does not exist, whereas an empty vector means
// that no fund is in that index. The pointers refer to the stored funds, in index order, and are
// not copies.
std::optional<std::vector<const JjdmInfo*>> JjInfo::fundsAt(
    const std::optional<std::vector<std::size_t>>& at) const {
    if (!at || !jjdminfo_) {
        return std::nullopt;
    }
    std::vector<const JjdmInfo*> funds;
    for (std::size_t i : *at) {
        if (i < jjdminfo_->size()) {
            funds.push_back(&(*jjdminfo_)[i]);
        }
    }
    return funds;
}

auto JjZhInfo::archiveMembers() {
    return std::tuple{member("JjZhInfojjgsdm", &JjZhInfo::jjgsdm_),
                      member("JjZhInfojjgsmc", &JjZhInfo::jjgsmc_), member("JjZhInfojjzh", &JjZhInfo::jjzh_),
                      member("JjZhInfokhmc", &JjZhInfo::khmc_), member("JjZhInfozjhm", &JjZhInfo::zjhm_)};
}

void JjZhInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

JjZhInfo JjZhInfo::initWithCoder(ArchiveDecoder& coder) {
    JjZhInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

auto JjgsInfo::archiveMembers() {
    return std::tuple{
        member("JjgsInfonjjbs", &JjgsInfo::njjbs_), member("JjgsInfojjgsdm", &JjgsInfo::jjgsdm_),
        member("JjgsInfojjgsmc", &JjgsInfo::jjgsmc_), member("JjgsInfojjgsdesc", &JjgsInfo::jjgsdesc_)};
}

void JjgsInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

JjgsInfo JjgsInfo::initWithCoder(ArchiveDecoder& coder) {
    JjgsInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

auto JjdmInfo::archiveMembers() {
    return std::tuple{
        member("JjdmInfozdcyfe", &JjdmInfo::zdcyfe_),     member("JjdmInfojjjz", &JjdmInfo::jjjz_),
        member("JjdmInfogrzdsgje", &JjdmInfo::grzdsgje_), member("JjdmInfofrzdsgje", &JjdmInfo::frzdsgje_),
        member("JjdmInfonjjjyzt", &JjdmInfo::njjjyzt_),   member("JjdmInfonjjbs", &JjdmInfo::njjbs_),
        member("JjdmInfojjgsdm", &JjdmInfo::jjgsdm_),     member("JjdmInfojjdm", &JjdmInfo::jjdm_),
        member("JjdmInfojjmc", &JjdmInfo::jjmc_),         member("JjdmInfojjjyzt", &JjdmInfo::jjjyzt_)};
}

void JjdmInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
    // The one double of the records.
    coder.encodeDouble("JjdmInfozgshfe", zgshfe_);
}

JjdmInfo JjdmInfo::initWithCoder(ArchiveDecoder& coder) {
    JjdmInfo record;
    decodeMembers(coder, record, archiveMembers());
    // archiveMembers() does not list this value, so it is read separately, under the same key that
    // encodeWithCoder() writes.
    record.zgshfe_ = coder.decodeDouble("JjdmInfozgshfe");
    return record;
}

// The indexes and counts are derived while adding and are not archived, so a decoded record has
// them at their defaults.
auto JjInfo::archiveMembers() {
    return std::tuple{
        member("JjInfojjgsinfo", &JjInfo::jjgsinfo_), member("JjInfojjzhinfo", &JjInfo::jjzhinfo_),
        member("JjInfojjdminfo", &JjInfo::jjdminfo_), member("JjInfosavedate", &JjInfo::savedate_)};
}

void JjInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

JjInfo JjInfo::initWithCoder(ArchiveDecoder& coder) {
    JjInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}
