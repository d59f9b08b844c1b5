#pragma once
// The information panel: the main view creates it with its pages and removes it with them, and never
// shows it. Like the other information pages it records where its frame lies.

#include "views/base/EUBase.h"

class EUMine : public EUBase {
public:
    using EUBase::EUBase;
    void setFrame(const ui::Rect& frame) override {
        EUBase::setFrame(frame);
        setOffset_X(static_cast<float>(frame.x));
        setOffset_Y(static_cast<float>(frame.y));
    }
};
