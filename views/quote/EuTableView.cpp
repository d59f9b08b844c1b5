#include "views/quote/EuTableView.h"

#include "views/quote/MouseDelegate.h"

EuTableView::EuTableView(const ui::Rect& frame) : ui::TableView(frame) {
    // A page of short figures, redrawn on every refresh.
    setDrawsCellsDirectly(true);
}

void EuTableView::scrollWheel(const ui::MouseEvent& event) {
    // The delegate may run a modal loop or reload the table; a step arriving meanwhile is dropped.
    if (m_bbusy_) {
        return;
    }
    m_bbusy_ = true;
    if (m_delegate_ != nullptr) {
        if (event.deltaY > kWheelThreshold) {
            m_delegate_->OnMouseWheel(0);
        } else if (event.deltaY < -kWheelThreshold) {
            m_delegate_->OnMouseWheel(1);
        }
    }
    m_bbusy_ = false;
}
