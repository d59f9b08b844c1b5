#pragma once
// Trade options built into the client rather than read from the broker configuration, and the
// money and position totals per currency that the trade panel shows.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/detail/Property.h"

class Gsdm_Selgd {
public:
    bool operator==(const Gsdm_Selgd&) const = default;

    HVMB_PROPERTY(std::int32_t, type, setType, 0)
    // Company code.
    HVMB_PROPERTY(OptionalText, gsdm, setGsdm)
};

class Tradeccf {
public:
    // Sets the wealth-product codes, the excluded fund companies, the typed company codes and the
    // two flags to the client's built-in values, replacing earlier lists.
    void loadTradeccf();

    // Whole-text comparisons against the lists; an absent list holds nothing.
    bool Islcgsdm(std::string_view gsdm) const;
    bool IsExceptLcgsdm(std::string_view gsdm) const;
    // Whether the code begins with one of the built-in prefixes or an entry of `zyckgpdms`.
    bool IsZyckgpdm(std::string_view code) const;
    // `type` of the first typed entry of the company; -1 when there is none.
    std::int32_t GetGsType(std::string_view gsdm) const;

    bool operator==(const Tradeccf&) const = default;

    // The cancel page reports a refused cancel with the error sign, number and text.
    HVMB_PROPERTY(bool, bweaktip, setBweaktip, false)
    HVMB_PROPERTY(std::int32_t, nszgzdw, setNszgzdw, 0)
    HVMB_PROPERTY(std::int32_t, nshgzdw, setNshgzdw, 0)
    // The cancel page confirms cancelling a timed fixed-amount fund plan with its newer text.
    HVMB_PROPERTY(bool, m_bjjzndtex, setM_bjjzndtex, true)
    // Company codes of the wealth products.
    HVMB_PROPERTY(OptionalList<std::string>, lcgsdm, setLcgsdm)
    // Company codes left out of the fund company list.
    HVMB_PROPERTY(OptionalList<std::string>, exceptlcgsdm, setExceptlcgsdm)
    // Further code prefixes for IsZyckgpdm().
    HVMB_PROPERTY(OptionalList<std::string>, zyckgpdms, setZyckgpdms)
    HVMB_PROPERTY(OptionalList<Gsdm_Selgd>, gsdm_selgds, setGsdm_selgds)
    // Days of history queries.
    HVMB_PROPERTY(std::int32_t, nLSWTJGTS, setNLSWTJGTS, 31)
};

// Three amounts indexed by the currency code (0 RMB, 1 USD, 2 HKD). The code comes from server
// replies, so a code outside 0 to 2 reads as 0 and is ignored by writes instead of reaching past
// the three slots.
class BzAmounts {
public:
    static constexpr int kCurrencies = 3;

    double operator[](std::int32_t bz) const { return valid(bz) ? v_[static_cast<std::size_t>(bz)] : 0.0; }
    void set(std::int32_t bz, double value) {
        if (valid(bz)) {
            v_[static_cast<std::size_t>(bz)] = value;
        }
    }
    void add(std::int32_t bz, double value) {
        if (valid(bz)) {
            v_[static_cast<std::size_t>(bz)] += value;
        }
    }
    static bool valid(std::int32_t bz) { return bz >= 0 && bz < kCurrencies; }

    bool operator==(const BzAmounts&) const = default;

private:
    std::array<double, kCurrencies> v_{};
};

// The money totals of an account per currency, a plain value block.
struct st_zjgfinfo {
    BzAmounts ye;      // balance
    BzAmounts keyong;  // available funds
    BzAmounts kqzj;    // withdrawable funds
    BzAmounts ztzj;    // funds in transit
    BzAmounts djzj;    // frozen funds
    BzAmounts zsz;     // market value of the positions
    BzAmounts fdyk;    // floating profit or loss
    BzAmounts zzc;     // total assets
    BzAmounts gtzzc;   // a further total-assets figure of the query replies
    BzAmounts jjzzc;   // fund products: total assets, floating profit or loss, market value
    BzAmounts jjfdyk;
    BzAmounts jjzsz;
    BzAmounts lczzc;  // wealth products: the same three
    BzAmounts lcfdyk;
    BzAmounts lczsz;
    // The positions' market value that the last positions reply added into `zzc`, taken out
    // again before the next one is added.
    BzAmounts lastzsz;

    bool operator==(const st_zjgfinfo&) const = default;
};

// "人民币" for 0 and any unknown code, "美元" for 1, "港币" for 2.
std::string currencyName(std::int32_t bz);

// One block of totals as an object, for the reply handlers.
class ZjgfInfoClass {
public:
    HVMB_PROPERTY(st_zjgfinfo, stzjgf, setStzjgf)
};
