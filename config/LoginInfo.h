#pragma once
// How the user logged in: the last successful trade login, and the list of remembered logins.

#include <cstddef>
#include <string>
#include <string_view>

#include "config/BrokerRecords.h"
#include "config/detail/Property.h"

class LoginInfo {
public:
    static constexpr std::string_view kArchiveClass = "LoginInfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static LoginInfo initWithCoder(ArchiveDecoder& coder);
    // From a damaged file: a member of the wrong type, or one that the damage may have taken, takes
    // its default. Answers in `unread` how many did.
    static LoginInfo salvageWithCoder(ArchiveDecoder& coder, std::size_t& unread);
    static constexpr std::size_t kArchivedMembers = 6;

    LoginInfo deepcopy() const { return *this; }

    // Drops the three texts; the numbers and the flag stay.
    void releasecontent() {
        m_rawzjzh_.reset();
        m_rawbranchid_.reset();
        m_strzhlx_.reset();
    }

    // The account as a list shows it, by account type ("深A 123", "资金帐号 123", ...).
    std::string GetZhDescribe(std::int32_t qsid) const;

    bool operator==(const LoginInfo&) const = default;

    // Remember this account.
    HVMB_PROPERTY(bool, bsavezh, setBsavezh, true)
    // Security-mode code used; 0 when none was chosen.
    HVMB_PROPERTY(std::int32_t, naqfs, setNaqfs, 0)
    // Account type used: market codes for shareholder codes, 8 fund account, 9 customer number.
    HVMB_PROPERTY(std::int32_t, m_loginWtType, setM_loginWtType, 8)
    // The account as typed; empty when it is not remembered.
    HVMB_PROPERTY(OptionalText, m_rawzjzh, setM_rawzjzh)
    // The branch's id immediately followed by its name; empty when none was chosen.
    HVMB_PROPERTY(OptionalText, m_rawbranchid, setM_rawbranchid)
    HVMB_PROPERTY(OptionalText, m_strzhlx, setM_strzhlx)

private:
    static auto archiveMembers();
};

class MultizhLogininfo {
public:
    static constexpr std::string_view kArchiveClass = "MultizhLogininfo";
    void encodeWithCoder(ArchiveEncoder& coder) const;
    static MultizhLogininfo initWithCoder(ArchiveDecoder& coder);
    // From a damaged file: the entries that read whole; `dropped` counts the others.
    static MultizhLogininfo salvageWithCoder(ArchiveDecoder& coder, std::size_t& dropped);

    static constexpr int kNotFound = -1;

    // Drops every entry and the list itself.
    void releasezhinfos() { zhinfos_.reset(); }
    // Drops every entry and keeps the list, empty.
    void releasezhinfos2() {
        if (zhinfos_) {
            zhinfos_->clear();
        }
    }

    // Position of the first entry with the same account type and account text; kNotFound when
    // there is none.
    int getIndex(const LoginInfo& login) const;
    // Position of the first entry with this account text and, when a mode is given, the mode's
    // account type; kNotFound when there is none or the text is absent.
    int getIndex(const OptionalText& account, const LoginMode* mode) const;

    bool operator==(const MultizhLogininfo&) const = default;

    // In the order they were added.
    HVMB_PROPERTY(OptionalList<LoginInfo>, zhinfos, setZhinfos)

private:
    static auto archiveMembers();
};
