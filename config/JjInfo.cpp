#include "config/JjInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

std::string JjdmInfo::GetJjDescribe2() const {
    return jjdm_.value_or("") + " " + jjmc_.value_or("");
}

std::string JjdmInfo::GetJjDescribe() const {
    return jjdm_.value_or("") + " " + jjmc_.value_or("") + "(" + jjjyzt_.value_or("") + ")";
}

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
    if (!jjdmIndex_) {
        jjdmIndex_.emplace();
        jjsgIndex_.emplace();
        jjrgIndex_.emplace();
    }
    const std::size_t at = jjdminfo_->size();
    (*jjdmIndex_)[fund.jjdm().value_or("")] = at;
    if (fund.njjjyzt() == 0) {
        jjsgIndex_->push_back(at);
        ++nksgjjnum_;
    } else if (fund.njjjyzt() == 1) {
        jjrgIndex_->push_back(at);
        ++nkrgjjnum_;
    }
    ++njjnum_;
    jjdminfo_->push_back(std::move(fund));
}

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

std::string JjInfo::GetJJDescribe(std::string_view jjdm) const {
    const JjdmInfo* fund = GetJjdmInfo(jjdm);
    return fund != nullptr ? fund->GetJjDescribe2() : std::string(jjdm);
}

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

void JjZhInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeText(coder, "JjZhInfojjgsdm", jjgsdm_);
    encodeText(coder, "JjZhInfojjgsmc", jjgsmc_);
    encodeText(coder, "JjZhInfojjzh", jjzh_);
    encodeText(coder, "JjZhInfokhmc", khmc_);
    encodeText(coder, "JjZhInfozjhm", zjhm_);
}

JjZhInfo JjZhInfo::initWithCoder(ArchiveDecoder& coder) {
    JjZhInfo account;
    account.jjgsdm_ = coder.decodeOptionalString("JjZhInfojjgsdm");
    account.jjgsmc_ = coder.decodeOptionalString("JjZhInfojjgsmc");
    account.jjzh_ = coder.decodeOptionalString("JjZhInfojjzh");
    account.khmc_ = coder.decodeOptionalString("JjZhInfokhmc");
    account.zjhm_ = coder.decodeOptionalString("JjZhInfozjhm");
    return account;
}

void JjgsInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeInt("JjgsInfonjjbs", njjbs_);
    encodeText(coder, "JjgsInfojjgsdm", jjgsdm_);
    encodeText(coder, "JjgsInfojjgsmc", jjgsmc_);
    encodeText(coder, "JjgsInfojjgsdesc", jjgsdesc_);
}

JjgsInfo JjgsInfo::initWithCoder(ArchiveDecoder& coder) {
    JjgsInfo company;
    company.njjbs_ = coder.decodeInt32("JjgsInfonjjbs");
    company.jjgsdm_ = coder.decodeOptionalString("JjgsInfojjgsdm");
    company.jjgsmc_ = coder.decodeOptionalString("JjgsInfojjgsmc");
    company.jjgsdesc_ = coder.decodeOptionalString("JjgsInfojjgsdesc");
    return company;
}

void JjdmInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeFloat("JjdmInfozdcyfe", zdcyfe_);
    coder.encodeDouble("JjdmInfozgshfe", zgshfe_);
    coder.encodeFloat("JjdmInfojjjz", jjjz_);
    coder.encodeFloat("JjdmInfogrzdsgje", grzdsgje_);
    coder.encodeFloat("JjdmInfofrzdsgje", frzdsgje_);
    coder.encodeInt("JjdmInfonjjjyzt", njjjyzt_);
    coder.encodeInt("JjdmInfonjjbs", njjbs_);
    encodeText(coder, "JjdmInfojjgsdm", jjgsdm_);
    encodeText(coder, "JjdmInfojjdm", jjdm_);
    encodeText(coder, "JjdmInfojjmc", jjmc_);
    encodeText(coder, "JjdmInfojjjyzt", jjjyzt_);
}

JjdmInfo JjdmInfo::initWithCoder(ArchiveDecoder& coder) {
    JjdmInfo fund;
    fund.zdcyfe_ = coder.decodeFloat("JjdmInfozdcyfe");
    fund.zgshfe_ = coder.decodeDouble("JjdmInfozgshfe");
    fund.jjjz_ = coder.decodeFloat("JjdmInfojjjz");
    fund.grzdsgje_ = coder.decodeFloat("JjdmInfogrzdsgje");
    fund.frzdsgje_ = coder.decodeFloat("JjdmInfofrzdsgje");
    fund.njjjyzt_ = coder.decodeInt32("JjdmInfonjjjyzt");
    fund.njjbs_ = coder.decodeInt32("JjdmInfonjjbs");
    fund.jjgsdm_ = coder.decodeOptionalString("JjdmInfojjgsdm");
    fund.jjdm_ = coder.decodeOptionalString("JjdmInfojjdm");
    fund.jjmc_ = coder.decodeOptionalString("JjdmInfojjmc");
    fund.jjjyzt_ = coder.decodeOptionalString("JjdmInfojjjyzt");
    return fund;
}

void JjInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeList(coder, "JjInfojjgsinfo", jjgsinfo_);
    encodeList(coder, "JjInfojjzhinfo", jjzhinfo_);
    encodeList(coder, "JjInfojjdminfo", jjdminfo_);
    if (savedate_) {
        coder.encodeDate("JjInfosavedate", *savedate_);
    }
}

JjInfo JjInfo::initWithCoder(ArchiveDecoder& coder) {
    JjInfo info;
    info.jjgsinfo_ = decodeList<JjgsInfo>(coder, "JjInfojjgsinfo");
    info.jjzhinfo_ = decodeList<JjZhInfo>(coder, "JjInfojjzhinfo");
    info.jjdminfo_ = decodeList<JjdmInfo>(coder, "JjInfojjdminfo");
    info.savedate_ = coder.decodeDate("JjInfosavedate");
    return info;
}
