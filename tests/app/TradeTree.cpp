/*
 * Drives the trade panel's function tree for tests and waits for its pages to go quiet. A click
 * only queues work, so a caller follows it with the settling loop, which polls the idle check
 * between passes.
 */
#include "tests/app/TradeTree.h"

#include <QTest>

#include "tests/app/AppDriver.h"

#include "tests/support/RunMainLoop.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"

bool clickTradeNode(ETradeMainView& panel, const std::string& group, const std::string& name) {
    ui::OutlineView& outline = panel.funcList().funcList();
    const Node& root = panel.funcList().rootNode();
    QModelIndex index;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        if (root.children[i]->name != group) {
            continue;
        }
        // A node's position among its siblings serves as its model row, so both trees must keep
        // the same order.
        const QModelIndex top = outline.model()->index(static_cast<int>(i), 0, {});
        index = top;
        for (std::size_t j = 0; j < root.children[i]->children.size() && !name.empty(); ++j) {
            if (root.children[i]->children[j]->name == name) {
                index = outline.model()->index(static_cast<int>(j), 0, top);
            }
        }
    }
    if (!index.isValid()) {
        return false;
    }
    // The rectangle below is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the viewport.
    outline.scrollTo(index);
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(index).center());
    return true;
}

bool tradePagesIdle(ETradeMainView& panel) {
    ETradeBodyView& body = panel.bodyView();
    // Casting to references makes a page of another type throw std::bad_cast instead of passing as
    // idle.
    auto& grid = dynamic_cast<ETradeUserInfoView&>(*body.userInfo());
    auto& cancelPage = dynamic_cast<ETradeWTCancelView&>(*body.wtCancel());
    return !body.bankLinksInFlight() && body.waitingTradeRequests() == 0 &&
           grid.waitingTradeRequests() == 0 && grid.IsCanQueryOther() &&
           cancelPage.waitingTradeRequests() == 0 && cancelPage.IsCanQueryOther();
}

bool settleTradePages(AppDriver& driver, ETradeMainView& panel) {
    return runMainLoopUntil(
        [&] {
            // Repeated on each pass, since a reply handled in one may schedule another zero-delay
            // step.
            driver.clock().advance(0);
            AppDriver::settle();
            return tradePagesIdle(panel);
        },
        120);
}

std::vector<std::string> columnTitles(myTableView2& table) {
    std::vector<std::string> titles;
    for (int i = 0; i < table.numberOfColumns(); ++i) {
        titles.push_back(table.model()->headerData(i, Qt::Horizontal).toString().toStdString());
    }
    return titles;
}
