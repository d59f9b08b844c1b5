#pragma once
// A table that tells its click delegate of every mouse-down, 0.1 s after the standard handling (the
// selection has changed by then), with the mouse-down event itself. Pending reports die with the
// table.

#include <vector>

#include "platform/ui/TableView.h"
#include "views/base/AppClock.h"
#include "views/base/getTableClickDelegate.h"

class CustonTableView : public ui::TableView {
public:
    static constexpr double kClickReportDelay = 0.1;

    // The clock outlives the table.
    CustonTableView(const ui::Rect& frame, AppClock& clock) : TableView(frame), clock_(clock) {}
    ~CustonTableView() override;

    // Not owned; the page outlives its table.
    getTableClickDelegate* clickDelegate = nullptr;

    void mouseDown(const ui::MouseEvent& event) override;

private:
    AppClock& clock_;
    std::vector<AppClock::TimerId> pending_;
};
