#pragma once
// The small records of the broker configuration that the login panel offers and consults:
// account types, branches, security modes, login options, the branch map, password rules and
// time-outs.

#include <array>

#include "config/detail/Property.h"

class LoginMode {
public:
    bool operator==(const LoginMode&) const = default;

    // Market codes for shareholder codes, 8 fund account, 9 customer number.
    HVMB_PROPERTY(std::int32_t, zhlx, setZhlx, 8)
    HVMB_PROPERTY(std::int32_t, hosttype, setHosttype, 0)
    HVMB_PROPERTY(OptionalText, zhdesc, setZhdesc)
};

class Yybs {
public:
    bool operator==(const Yybs&) const = default;

    HVMB_PROPERTY(std::int32_t, autofill, setAutofill, 0)
    HVMB_PROPERTY(std::int32_t, noprefix, setNoprefix, 0)
    HVMB_PROPERTY(std::int32_t, hosttype, setHosttype, 0)
    HVMB_PROPERTY(OptionalText, yybid, setYybid)
    HVMB_PROPERTY(OptionalText, yybname, setYybname)
    HVMB_PROPERTY(OptionalText, yybprefix, setYybprefix)
};

class SecureMode {
public:
    bool operator==(const SecureMode&) const = default;

    // 0: the client's own check-code picture; otherwise the type of an extra authentication password.
    HVMB_PROPERTY(std::int32_t, ntype, setNtype, 0)
    HVMB_PROPERTY(OptionalText, sname, setSname)
};

class Misc {
public:
    bool operator==(const Misc&) const = default;

    HVMB_PROPERTY(std::int32_t, swapcombo, setSwapcombo, 0)
    // Draw the check-code picture in colour.
    HVMB_PROPERTY(std::int32_t, coloryzm, setColoryzm, 0)
    HVMB_PROPERTY(std::int32_t, zjzhmaxlen, setZjzhmaxlen, 0)
    HVMB_PROPERTY(std::int32_t, mustdigitpwd, setMustdigitpwd, 0)
    HVMB_PROPERTY(std::int32_t, mustaccountlen, setMustaccountlen, 0)
    HVMB_PROPERTY(std::int32_t, maxaccountlen, setMaxaccountlen, 0)
    HVMB_PROPERTY(std::int32_t, aqfscombo, setAqfscombo, 0)
    HVMB_PROPERTY(std::int32_t, hascxmode, setHascxmode, 0)
    HVMB_PROPERTY(std::int32_t, nyybweight, setNyybweight, 0)
    HVMB_PROPERTY(std::int32_t, vipxmb, setVipxmb, 0)
    HVMB_PROPERTY(bool, bsupportlimitmode, setBsupportlimitmode, false)
    HVMB_PROPERTY(OptionalText, urlapplyAuthpass, setUrlapplyAuthpass)
    HVMB_PROPERTY(OptionalText, urlmodifyAuthpass, setUrlmodifyAuthpass)
};

// The account-number ranges that map to one branch id.
class YybRange {
public:
    static constexpr int kMaxRanges = 10;

    // An index outside 0..9 is ignored.
    void SetStartRange(int index, std::int32_t value);
    void SetEndRange(int index, std::int32_t value);
    // 0 for an index outside 0..9.
    std::int32_t GetStartRange(int index) const;
    std::int32_t GetEndRange(int index) const;

    bool operator==(const YybRange&) const = default;

    HVMB_PROPERTY(std::int32_t, id, setId, 0)
    // Ranges in use, 0..10.
    HVMB_PROPERTY(std::int32_t, nRealNum, setNRealNum, 0)

private:
    // Both ends inclusive.
    std::array<std::int32_t, kMaxRanges> nstart_{};
    std::array<std::int32_t, kMaxRanges> nend_{};
};

class Vyyb {
public:
    bool operator==(const Vyyb&) const = default;

    HVMB_PROPERTY(std::int32_t, maxaccountlen, setMaxaccountlen, 0)
    // Required length of an account of type 8 or 9; 0 or less: none.
    HVMB_PROPERTY(std::int32_t, mustaccountlen, setMustaccountlen, 0)
    // Leading account digits whose value is looked up in the ranges.
    HVMB_PROPERTY(std::int32_t, headlen, setHeadlen, 0)
    // Searched in order; the first range that holds the value gives the branch.
    HVMB_PROPERTY(OptionalList<YybRange>, yybrange, setYybrange)
};

class LoginSet {
public:
    bool operator==(const LoginSet&) const = default;

    HVMB_PROPERTY(std::int32_t, buse, setBuse, 0)
    HVMB_PROPERTY(std::int32_t, pwdmaxlength, setPwdmaxlength, 0)
    HVMB_PROPERTY(std::int32_t, pwdtype, setPwdtype, 0)
    HVMB_PROPERTY(std::int32_t, authmaxlength, setAuthmaxlength, 0)
    HVMB_PROPERTY(std::int32_t, authtype, setAuthtype, 0)
    HVMB_PROPERTY(std::int32_t, maxzhlen, setMaxzhlen, 0)
};

class NetWorkConfig {
public:
    bool operator==(const NetWorkConfig&) const = default;

    // Seconds after which the trade connection fails a request in flight.
    HVMB_PROPERTY(std::int32_t, njobtimeout, setNjobtimeout, 0)
    HVMB_PROPERTY(std::int32_t, nconnecttimeout, setNconnecttimeout, 0)
};
