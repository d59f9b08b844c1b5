#include "views/base/EUBase.h"

#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"

EUBase::EUBase(const ui::Rect& frame) : ui::View(frame) {
    setAcceptsFirstResponder(true);
}

EUBase::EUBase(const ui::Rect& frame, EGetData& hub) : ui::View(frame), eGetData_(&hub), drawFlag_(true) {
    setAcceptsFirstResponder(true);
    if (EComm* comm = hub.g_pEComm()) {
        quoteLink_.emplace(*comm);
        // A page off the screen never takes the connection's waiting place from the one on show.
        quoteLink_->setOnShow([this] { return isVisible(); });
        windindex_ = quoteLink_->windowIndex();
    }
}

EUBase::~EUBase() = default;

std::int32_t EUBase::registerForTradeReplies() {
    if (!tradeRegistration_ && eGetData_ != nullptr && eGetData_->g_TradeComm() != nullptr) {
        tradeRegistration_.emplace(eGetData_->g_TradeComm()->areceiver, static_cast<AsyncRecvTarget&>(*this));
        // Trade requests carry the index in 16 bits: one that does not fit is never answered.
        tradeindex_ = tradeRegistration_->wireIndex();
    }
    return tradeindex_;
}

void EUBase::OnScreenSizeChange(float, float) {}

bool EUBase::OnReceiveData(int, int, const HqResultData&) {
    return true;
}

bool EUBase::OnReceiveData(int, const ParseRecv&) {
    return true;
}

void EUBase::OnReceiveKeyBoardEvent(const ui::KeyEvent&) {}

void EUBase::dealKeyBoardEvent(const ui::KeyEvent&) {}

void EUBase::keyDown(const ui::KeyEvent& event) {
    if (operProcessDelegate_ != nullptr) {
        operProcessDelegate_->getKeyBoardEvent(event);
    }
}

void EUBase::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    if (drawFlag_) {
        canvas.setFillColor(ui::Color::black());
        canvas.fillRect(dirty);
    }
}
