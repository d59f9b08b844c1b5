#pragma once
// The user's click on a row of the trade panel's function tree, whether the panel's pages still
// wait for anything, and the column titles a trade table shows.

#include <string>
#include <vector>

class AppDriver;
class ETradeMainView;
class myTableView2;

// Clicks the row `name` of the group `group`, or the group's own row for an empty name (which opens
// the group); false when the tree has no such row. Runs nothing after the click.
bool clickTradeNode(ETradeMainView& panel, const std::string& group, const std::string& name);

// True once no page of the panel has a request on its way or a query left to send.
bool tradePagesIdle(ETradeMainView& panel);

// Runs the pages' zero-delay steps and the replies on their way until the panel is idle; false when
// it never is.
bool settleTradePages(AppDriver& driver, ETradeMainView& panel);

// The titles of a trade table's columns, left to right.
std::vector<std::string> columnTitles(myTableView2& table);
