#include "views/trade/ETradeFuncListView.h"

#include <algorithm>

#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"
#include "views/trade/TradeFunctionTable.h"

namespace {

using tradefunc::kOrderForm;

constexpr double kSegmentHeight = 30;
constexpr std::int32_t kWebPage = 6007;

const Node* nodeOf(ui::OutlineItem item) {
    return static_cast<const Node*>(item);
}

// The list's nesting is the tree's: an item with children is a group one level above them.
void addNodes(Node& parent, const std::vector<TradeFuncItem>& items, std::int32_t level, bool withChildren) {
    for (const TradeFuncItem& item : items) {
        auto node = std::make_unique<Node>(item.name, level, !item.children.empty(), item.image);
        if (withChildren) {
            addNodes(*node, item.children, level + 1, true);
        }
        parent.children.push_back(std::move(node));
    }
}

// The first node named `name` below `parent`, with the groups that hold it (outermost first).
const Node* findNode(const Node& parent, std::string_view name, std::vector<const Node*>& groups) {
    for (const auto& child : parent.children) {
        if (child->name == name) {
            return child.get();
        }
        groups.push_back(child.get());
        if (const Node* found = findNode(*child, name, groups)) {
            return found;
        }
        groups.pop_back();
    }
    return nullptr;
}

bool isCreditAccount(const EGetData& hub) {
    return hub.clientinfos() && hub.clientinfos()->m_bxyjyflag();
}

}  // namespace

ETradeFuncListView::ETradeFuncListView(const ui::Rect& frame, EGetData& hub, const TradeFuncInfo& info)
    : EUBase(frame, hub), viewRect_(frame) {
    const double w = frame.width;
    const double h = frame.height;
    const bool credit = isCreditAccount(hub);

    segment_ = new ui::SegmentedControl({0, h - kSegmentHeight, w, 26}, 1);
    segment_->setLabel(0, credit ? "    信  用    " : "    股  票    ");
    segment_->setWidth(0, w - 5);
    segment_->setSelectedSegment(0);
    segment_->setAction([this](ui::SegmentedControl&) { segmentClick(); });
    addSubview(segment_);

    funcInfoArray_ = credit ? info.xy : info.gp;
    addNodes(rootNode_, funcInfoArray_, 1, true);
    // A service needs a name to be shown; its children are never shown.
    for (const TradeFuncItem& item : info.service) {
        if (!item.name.empty()) {
            serviceInfoArray_.push_back(item);
        }
    }
    addNodes(serviceNode_, serviceInfoArray_, 1, false);

    funcList_ = new ui::OutlineView({0, 0, w, h - 100});
    funcList_->setHeaderVisible(false);
    funcList_->setRowHeight(20);
    funcList_->setIndentationPerLevel(5);
    // Groups open and close by a click on their row (and show their own marks), never by the view's
    // own disclosure arrows or double click, which would toggle them a second time.
    funcList_->setRootIsDecorated(false);
    funcList_->setExpandsOnDoubleClick(false);
    funcList_->setDataSource(this);
    funcList_->setDelegate(this);
    funcList_->setAction([this](ui::OutlineView&) { singleClick(); });
    // A double click does nothing more than its first click.
    funcList_->setDoubleAction([](ui::OutlineView&) {});

    scrollView_ = new ui::ScrollView({0, 0, w, h - kSegmentHeight});
    scrollView_->setHasVerticalScroller(true);
    scrollView_->setDrawsBackground(false);
    scrollView_->setDocumentView(funcList_);
    addSubview(scrollView_);
    funcList_->reloadData();
}

ETradeFuncListView::~ETradeFuncListView() {
    // The outline asks its data source while it goes.
    funcList_->setDataSource(nullptr);
    funcList_->setDelegate(nullptr);
}

void ETradeFuncListView::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    viewRect_ = frame;
    dealBarView();
}

void ETradeFuncListView::dealBarView() {
    // The list runs from under the segment header down to the tree's bottom edge, so that scrolling
    // reaches its last rows.
    ui::setWidgetFrame(*scrollView_, {0, 0, viewRect_.width, std::max(0.0, viewRect_.height - 40)});
    ui::setWidgetFrame(*segment_, {0, viewRect_.height - kSegmentHeight, viewRect_.width, 26});
}

void ETradeFuncListView::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    canvas.setFillColor(ui::Color::calibrated(210.0 / 255, 210.0 / 255, 210.0 / 255, 1));
    canvas.fillRect({0, dirty.height - kSegmentHeight, dirty.width, kSegmentHeight});
}

const Node& ETradeFuncListView::shownRoot() const {
    return segment_->selectedSegment() == 1 ? serviceNode_ : rootNode_;
}

int ETradeFuncListView::numberOfChildren(ui::OutlineView&, ui::OutlineItem item) {
    const Node& node = item ? *nodeOf(item) : shownRoot();
    return static_cast<int>(node.children.size());
}

ui::OutlineItem ETradeFuncListView::child(ui::OutlineView&, int index, ui::OutlineItem item) {
    const Node& node = item ? *nodeOf(item) : shownRoot();
    return node.children.at(static_cast<std::size_t>(index)).get();
}

bool ETradeFuncListView::isItemExpandable(ui::OutlineView&, ui::OutlineItem item) {
    return item == nullptr || nodeOf(item)->isGroup;
}

std::string ETradeFuncListView::objectValue(ui::OutlineView&, ui::OutlineItem item) {
    return item ? nodeOf(item)->name : std::string();
}

void ETradeFuncListView::willDisplayCell(ui::OutlineView& outline, ui::OutlineCell& cell,
                                         ui::OutlineItem item) {
    if (item == nullptr) {
        return;
    }
    const Node& node = *nodeOf(item);
    if (!node.image.empty()) {
        cell.image = ui::Image::named(node.image);
    }
    // Every group shows whether it is open; a row stands three blanks further in for each group it
    // lies in. Blanks a name carries for the name table are not shown: the depth alone indents.
    const std::size_t nameStart = std::min(node.name.find_first_not_of(' '), node.name.size());
    const std::string name = node.name.substr(nameStart);
    const std::string indent(3 * static_cast<std::size_t>(std::max(node.level - 1, 0)), ' ');
    if (node.isGroup) {
        cell.title = indent + (outline.isItemExpanded(item) ? "－ " : "＋ ") + name;
    } else {
        cell.title = indent + "    " + name;
    }
}

const Node* ETradeFuncListView::selectedNode() const {
    const int row = funcList_->selectedRow();
    return row < 0 ? nullptr : nodeOf(funcList_->itemAtRow(row));
}

void ETradeFuncListView::toggle(const Node& group) {
    if (funcList_->isItemExpanded(&group)) {
        funcList_->collapseItem(&group);
    } else {
        funcList_->expandItem(&group);
    }
}

bool ETradeFuncListView::shouldSelectItem(ui::OutlineView&, ui::OutlineItem item) {
    if (item == nullptr) {
        return true;
    }
    const Node& node = *nodeOf(item);
    // A click on the selected row changes no selection: the click action handles it, and the
    // function on show is not opened again.
    if (selectedNode() == &node) {
        return true;
    }
    clickFlag_ = true;
    if (node.isGroup) {
        toggle(node);
    }
    open(node);
    return true;
}

void ETradeFuncListView::open(const Node& node) {
    OperProcessDelegate* delegate = operProcessDelegate();
    if (const std::optional<TradeFunction> f = tradeFunctionNamed(node.name)) {
        if (f->tradeType >= 0) {
            eGetData()->setTradeType(f->tradeType);
        }
        if (delegate != nullptr) {
            delegate->getTradeProcess("", -1, f->typeID, f->pareOne, f->paraTwo, "");
        }
        return;
    }
    for (const TradeFuncItem& service : serviceInfoArray_) {
        if (service.name == node.name) {
            if (delegate != nullptr) {
                delegate->getHQProcess(
                    serviceAddress(service.name, service.address, eGetData()->tradeInput().accout), -1,
                    kWebPage, -1, -1);
            }
            return;
        }
    }
}

void ETradeFuncListView::singleClick() {
    if (clickFlag_) {
        clickFlag_ = false;
        return;
    }
    ui::Window* window = hostWindow();
    if (window != nullptr && superview() != nullptr) {
        window->makeFirstResponder(superview());
    }
    const Node* node = selectedNode();
    if (node != nullptr && node->isGroup) {
        toggle(*node);
    }
}

void ETradeFuncListView::segmentClick() {
    if (segment_->selectedSegment() == 1) {
        funcList_->selectRow(6);
    }
    funcList_->reloadData();
    if (segment_->selectedSegment() == 0) {
        for (std::size_t index : {std::size_t{3}, std::size_t{4}}) {
            if (index < rootNode_.children.size()) {
                const Node& group = *rootNode_.children[index];
                if (group.isGroup && !funcList_->isItemExpanded(&group)) {
                    funcList_->expandItem(&group);
                }
            }
        }
    }
}

void ETradeFuncListView::dealSelect(std::int32_t typeID, std::int32_t pareOne) {
    // Behind the lock overlay the tree follows no function.
    if (eGetData()->clientinfos() && eGetData()->clientinfos()->m_blocking()) {
        return;
    }
    if (segment_->selectedSegment() != 0) {
        segment_->setSelectedSegment(0);
        funcList_->reloadData();
    }
    if (typeID == kOrderForm) {
        eGetData()->setTradeType(pareOne);
    }
    // By name, not by row: the rows move with the resource and with the groups' expansion.
    for (std::string_view name : tradeFunctionNames(typeID, pareOne)) {
        std::vector<const Node*> groups;
        if (const Node* found = findNode(rootNode_, name, groups)) {
            for (const Node* group : groups) {
                if (!funcList_->isItemExpanded(group)) {
                    funcList_->expandItem(group);
                }
            }
            funcList_->selectRow(funcList_->rowForItem(found));
            return;
        }
    }
    funcList_->clearSelection();
}
