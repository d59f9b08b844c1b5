#pragma once
// The holder of an account's money totals that the fund-balance rows update. The totals belong to
// the client state; the row formatter sees them only through this small interface.

#include "config/Tradeccf.h"

class ZjgfHolder {
public:
    virtual ~ZjgfHolder() = default;
    virtual st_zjgfinfo stzjgf() const = 0;
    virtual void setStzjgf(const st_zjgfinfo& totals) = 0;
};
