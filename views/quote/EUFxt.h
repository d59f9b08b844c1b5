#pragma once
// The second single-stock page class: the main view creates it with its other pages and never shows
// it; it draws nothing.

#include "views/base/EUBase.h"

class EUFxt : public EUBase {
public:
    using EUBase::EUBase;
    void draw(ui::Canvas&, const ui::Rect&) override {}
};
