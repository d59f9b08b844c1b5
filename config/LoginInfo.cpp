#include "config/LoginInfo.h"

#include "config/Archiving.h"

using namespace config_detail;

std::string LoginInfo::GetZhDescribe(std::int32_t qsid) const {
    const std::string account = m_rawzjzh_.value_or(std::string());
    switch (m_loginWtType_) {
        case 0:
            return "深A " + account;
        case 1:
            return "沪A " + account;
        case 2:
            return "深B " + account;
        case 3:
            return "沪B " + account;
        case 8:
            return "资金帐号 " + account;
        case 9:
            // Broker 16 calls its customer numbers card numbers.
            return (qsid == 16 ? "鹤卡号 " : "客户号 ") + account;
        case 12:
            return "三板A " + account;
        case 13:
            return "三板B " + account;
        case 14:
            return "三板G " + account;
        default:
            return account;
    }
}

int MultizhLogininfo::getIndex(const LoginInfo& login) const {
    if (!zhinfos_) {
        return kNotFound;
    }
    for (std::size_t i = 0; i < zhinfos_->size(); ++i) {
        const LoginInfo& entry = (*zhinfos_)[i];
        // An absent account text equals nothing, not even another absent one.
        if (entry.m_loginWtType() == login.m_loginWtType() && entry.m_rawzjzh() &&
            entry.m_rawzjzh() == login.m_rawzjzh()) {
            return static_cast<int>(i);
        }
    }
    return kNotFound;
}

int MultizhLogininfo::getIndex(const OptionalText& account, const LoginMode* mode) const {
    if (!account || !zhinfos_) {
        return kNotFound;
    }
    for (std::size_t i = 0; i < zhinfos_->size(); ++i) {
        const LoginInfo& entry = (*zhinfos_)[i];
        if (entry.m_rawzjzh() == account && (mode == nullptr || entry.m_loginWtType() == mode->zhlx())) {
            return static_cast<int>(i);
        }
    }
    return kNotFound;
}

void LoginInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    coder.encodeBool("LoginInfobsavezh", bsavezh_);
    coder.encodeInt("LoginInfonaqfs", naqfs_);
    coder.encodeInt("LoginInfom_loginWtType", m_loginWtType_);
    encodeText(coder, "LoginInfom_rawzjzh", m_rawzjzh_);
    encodeText(coder, "LoginInfom_rawbranchid", m_rawbranchid_);
    encodeText(coder, "LoginInfom_strzhlx", m_strzhlx_);
}

LoginInfo LoginInfo::initWithCoder(ArchiveDecoder& coder) {
    LoginInfo login;
    login.bsavezh_ = coder.decodeBool("LoginInfobsavezh");
    login.naqfs_ = coder.decodeInt32("LoginInfonaqfs");
    login.m_loginWtType_ = coder.decodeInt32("LoginInfom_loginWtType");
    login.m_rawzjzh_ = coder.decodeOptionalString("LoginInfom_rawzjzh");
    login.m_rawbranchid_ = coder.decodeOptionalString("LoginInfom_rawbranchid");
    login.m_strzhlx_ = coder.decodeOptionalString("LoginInfom_strzhlx");
    return login;
}

void MultizhLogininfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeList(coder, "MultizhLogininfozhinfos", zhinfos_);
}

MultizhLogininfo MultizhLogininfo::initWithCoder(ArchiveDecoder& coder) {
    MultizhLogininfo logins;
    logins.zhinfos_ = decodeList<LoginInfo>(coder, "MultizhLogininfozhinfos");
    return logins;
}
