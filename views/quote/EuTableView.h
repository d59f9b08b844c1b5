#pragma once
// The quote list's table: it never scrolls; each wheel step is turned into one page step for its
// delegate instead, and steps that arrive while one is being handled are dropped.

#include "platform/ui/TableView.h"

class MouseDelegate;

class EuTableView : public ui::TableView {
public:
    // A wheel delta of at most this size either way is noise, not a step.
    static constexpr double kWheelThreshold = 0.5;

    explicit EuTableView(const ui::Rect& frame);

    MouseDelegate* m_delegate() const { return m_delegate_; }
    // Not owned.
    void setM_delegate(MouseDelegate* delegate) { m_delegate_ = delegate; }
    bool m_bbusy() const { return m_bbusy_; }

    void scrollWheel(const ui::MouseEvent& event) override;

private:
    MouseDelegate* m_delegate_ = nullptr;
    bool m_bbusy_ = false;
};
