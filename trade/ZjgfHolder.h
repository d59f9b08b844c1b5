#pragma once
// The money totals of an account and the holder the fund-balance rows update. The totals belong to
// the client state; trade/ sees them only through this small interface.

#include <array>

// Sixteen totals, each indexed by currency code (0 RMB, 1 USD, 2 HKD).
struct st_zjgfinfo {
    using Slots = std::array<double, 3>;
    Slots ye{};
    Slots keyong{};
    Slots kqzj{};
    Slots ztzj{};
    Slots djzj{};
    Slots zsz{};
    Slots fdyk{};
    Slots zzc{};
    Slots gtzzc{};
    Slots jjzzc{};
    Slots jjfdyk{};
    Slots jjzsz{};
    Slots lczzc{};
    Slots lcfdyk{};
    Slots lczsz{};
    Slots lastzsz{};

    bool operator==(const st_zjgfinfo&) const = default;
};

class ZjgfHolder {
public:
    virtual ~ZjgfHolder() = default;
    virtual st_zjgfinfo stzjgf() const = 0;
    virtual void setStzjgf(const st_zjgfinfo& totals) = 0;
};
