#pragma once
// The user's click on a row of the trade panel's function tree, and whether the panel's pages still
// wait for anything.

#include <string>

class ETradeMainView;

// Clicks the row `name` of the group `group`, or the group's own row for an empty name (which opens
// the group); false when the tree has no such row. Runs nothing after the click.
bool clickTradeNode(ETradeMainView& panel, const std::string& group, const std::string& name);

// True once no page of the panel has a request on its way or a query left to send.
bool tradePagesIdle(ETradeMainView& panel);
