#include "views/base/CustonTableView.h"

#include <algorithm>
#include <memory>

CustonTableView::~CustonTableView() {
    for (AppClock::TimerId id : pending_)
        clock_.invalidate(id);
}

void CustonTableView::mouseDown(const ui::MouseEvent& event) {
    // The id is known only once the call is scheduled; the call reads it back through the shared slot.
    auto id = std::make_shared<AppClock::TimerId>(0);
    *id = clock_.performAfterDelay(kClickReportDelay, [this, event, id] {
        std::erase(pending_, *id);
        if (clickDelegate)
            clickDelegate->getClick(event);
    });
    pending_.push_back(*id);
}
