/*
 * Turns login records into display text, finds remembered logins by account, and moves both kinds
 * of record to and from archives. One member list per class names the archive keys, and encoding,
 * decoding and salvage all go through it, so a key cannot differ between writing and reading. The
 * lists have deduced return types, so each must stay defined above the functions that use it.
 * Look-ups go in list order and give a position, or kNotFound.
 */
#include "config/LoginInfo.h"

#include <type_traits>

#include "config/Archiving.h"

using namespace config_detail;

// An absent account counts as empty text, so type 8 then gives the label with its trailing space
// and nothing after it. A type without a label of its own shows the bare account.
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

// A null mode matches on the text alone, so the first of two entries with equal text but different
// types wins. Absent text is refused up front, because two absent optionals would compare equal.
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

auto LoginInfo::archiveMembers() {
    return std::tuple{member("LoginInfobsavezh", &LoginInfo::bsavezh_),
                      member("LoginInfonaqfs", &LoginInfo::naqfs_),
                      member("LoginInfom_loginWtType", &LoginInfo::m_loginWtType_),
                      member("LoginInfom_rawzjzh", &LoginInfo::m_rawzjzh_),
                      member("LoginInfom_rawbranchid", &LoginInfo::m_rawbranchid_),
                      member("LoginInfom_strzhlx", &LoginInfo::m_strzhlx_)};
}

void LoginInfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

LoginInfo LoginInfo::initWithCoder(ArchiveDecoder& coder) {
    LoginInfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

LoginInfo LoginInfo::salvageWithCoder(ArchiveDecoder& coder, std::size_t& unread) {
    LoginInfo record;
    const LoginInfo defaults;
    // Stops the build when a member is added to the list but kArchivedMembers is left behind,
    // since `unread` can be judged only against the true count.
    static_assert(std::tuple_size_v<decltype(archiveMembers())> == kArchivedMembers);
    unread = salvageMembers(coder, record, defaults, archiveMembers());
    return record;
}

auto MultizhLogininfo::archiveMembers() {
    return std::tuple{member("MultizhLogininfozhinfos", &MultizhLogininfo::zhinfos_)};
}

void MultizhLogininfo::encodeWithCoder(ArchiveEncoder& coder) const {
    encodeMembers(coder, *this, archiveMembers());
}

MultizhLogininfo MultizhLogininfo::initWithCoder(ArchiveDecoder& coder) {
    MultizhLogininfo record;
    decodeMembers(coder, record, archiveMembers());
    return record;
}

MultizhLogininfo MultizhLogininfo::salvageWithCoder(ArchiveDecoder& coder, std::size_t& dropped) {
    MultizhLogininfo record;
    // Takes the key from the shared member list. Position 0 must therefore remain the list of
    // logins.
    record.zhinfos_ = salvageList<LoginInfo>(coder, std::get<0>(archiveMembers()).key, dropped);
    return record;
}
