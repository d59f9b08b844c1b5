#pragma once
// What table and outline views share on top of their Qt views: the clicked row, the click and
// double-click actions, a context menu, a say in the user's selection, hooks for mouse-down and the
// wheel, row height, grid colour, selection colour and a clear background.

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Contrast.h"
#include "platform/ui/Events.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui::detail {

class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int rowHeight = 0;
    // A selected cell's text keeps its own colour, where it reads on the highlight, instead of the
    // style's highlighted-text colour.
    bool keepsTextColors = false;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        if (rowHeight > 0)
            hint.setHeight(rowHeight);
        return hint;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (keepsTextColors)
            option->palette.setColor(QPalette::HighlightedText,
                                     readableTextColor(option->palette.color(QPalette::Text),
                                                       option->palette.color(QPalette::Highlight)));
    }
};

template <typename Derived, typename QtView>
class ItemViewBase : public QtView {
public:
    using Action = std::function<void(Derived&)>;

    explicit ItemViewBase(const Rect& frame) : rowHeights_(new RowHeightDelegate(this)) {
        setWidgetFrame(*this, frame);
        this->setItemDelegate(rowHeights_);
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setSelectionMode(QAbstractItemView::SingleSelection);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    // The row (-1 for none) of the last click, right click or double click.
    int clickedRow() const { return clickedRow_; }
    int clickedColumn() const { return clickedColumn_; }

    void setAction(Action action) { action_ = std::move(action); }
    void setDoubleAction(Action action) { doubleAction_ = std::move(action); }
    void setMenu(std::shared_ptr<Menu> menu) { menu_ = std::move(menu); }
    const std::shared_ptr<Menu>& menu() const { return menu_; }

    void setAllowsMultipleSelection(bool allows) {
        this->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
    }
    void setHeaderVisible(bool visible) { header()->setVisible(visible); }

    void setGridColor(const Color& color) {
        gridColor_ = color;
        applyLook();
    }
    // Color::clear() lets the superview's drawing show through.
    void setBackgroundColor(const Color& color) {
        background_ = color;
        this->viewport()->setAutoFillBackground(color.a > 0);
        applyLook();
    }

    // The colour behind selected rows; the system's when absent.
    void setSelectionHighlightColor(std::optional<Color> color) {
        highlight_ = color;
        applyLook();
    }
    const std::optional<Color>& selectionHighlightColor() const { return highlight_; }
    // Selected rows draw their texts in the cells' own colours where these read on the highlight
    // (else in black or white): for a light highlight of the view's own, on which the style's
    // highlighted-text colour (white) cannot be read.
    void setSelectionKeepsTextColors(bool keeps) {
        rowHeights_->keepsTextColors = keeps;
        this->viewport()->update();
    }
    bool selectionKeepsTextColors() const { return rowHeights_->keepsTextColors; }

    // Hooks: mouse-down after the standard handling; the wheel (the base scrolls).
    virtual void mouseDown(const MouseEvent&) {}
    virtual void scrollWheel(const MouseEvent&) {
        if (wheel_)
            QtView::wheelEvent(wheel_);
    }

protected:
    virtual QHeaderView* header() const = 0;
    virtual int rowAtPosition(QPoint position) const = 0;
    // Whether a click by the user may select the row.
    virtual bool userMaySelectRow(int row) = 0;

    void setRowHeightHint(int height) {
        rowHeights_->rowHeight = height;
        // A view may have put a painting delegate of its own in place of the standard one.
        if (auto* current = dynamic_cast<RowHeightDelegate*>(this->itemDelegate()))
            current->rowHeight = height;
        this->doItemsLayout();
    }
    RowHeightDelegate* rowHeightDelegate() const { return rowHeights_; }

    MouseEvent toEvent(const QMouseEvent& e, int clicks) const {
        MouseEvent out;
        out.locationInWindow = locationInWindow(*this->viewport(), e.position());
        out.button = e.button() == Qt::RightButton ? MouseButton::Right : MouseButton::Left;
        out.clickCount = clicks;
        return out;
    }

    void mousePressEvent(QMouseEvent* e) override {
        QPoint p = e->position().toPoint();
        clickedRow_ = rowAtPosition(p);
        clickedColumn_ = clickedRow_ < 0 ? -1 : this->columnAt(p.x());
        clickCount_ = 1;
        if (e->button() == Qt::RightButton) {
            if (menu_)
                menu_->popUpContextMenu(toEvent(*e, 1), this->viewport());
            e->accept();
            return;
        }
        if (clickedRow_ < 0 || userMaySelectRow(clickedRow_))
            QtView::mousePressEvent(e);
        mouseDown(toEvent(*e, 1));
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPoint p = e->position().toPoint();
        clickedRow_ = rowAtPosition(p);
        clickedColumn_ = clickedRow_ < 0 ? -1 : this->columnAt(p.x());
        clickCount_ = 2;
        if (e->button() == Qt::RightButton)
            return;
        if (clickedRow_ < 0 || userMaySelectRow(clickedRow_))
            QtView::mouseDoubleClickEvent(e);
        mouseDown(toEvent(*e, 2));
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        QtView::mouseReleaseEvent(e);
        if (e->button() != Qt::LeftButton)
            return;
        Derived& self = static_cast<Derived&>(*this);
        if (clickCount_ == 2) {
            if (doubleAction_)
                doubleAction_(self);
        } else if (action_) {
            action_(self);
        }
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::Polish && lookPending_) {
            lookPending_ = false;
            setLook();
        }
        return QtView::event(e);
    }

    void wheelEvent(QWheelEvent* e) override {
        MouseEvent event;
        event.locationInWindow = locationInWindow(*this->viewport(), e->position());
        event.deltaX = e->angleDelta().x() / 120.0;
        event.deltaY = e->angleDelta().y() / 120.0;
        wheel_ = e;
        scrollWheel(event);
        wheel_ = nullptr;
        e->accept();
    }

private:
    void applyLook() {
        // Each style sheet restyles the view and all its parts: a view being built (not yet shown or
        // drawn) takes its look once, when it is first polished, however many colours it was given.
        if (!this->testAttribute(Qt::WA_WState_Polished)) {
            lookPending_ = true;
            return;
        }
        setLook();
    }

    void setLook() {
        QString selection;
        if (highlight_)
            selection =
                QString(" selection-background-color: %1;").arg(toQColor(*highlight_).name(QColor::HexArgb));
        QString css =
            QString("%1 { gridline-color: %2; background: %3;%4 }")
                .arg(QtView::staticMetaObject.className(), toQColor(gridColor_).name(QColor::HexArgb),
                     background_.a > 0 ? toQColor(background_).name(QColor::HexArgb) : "transparent",
                     selection);
        this->setStyleSheet(css);
    }

    RowHeightDelegate* rowHeights_;
    int clickedRow_ = -1;
    int clickedColumn_ = -1;
    int clickCount_ = 1;
    Action action_;
    Action doubleAction_;
    std::shared_ptr<Menu> menu_;
    Color gridColor_ = Color::lightGray();
    Color background_ = Color::white();
    std::optional<Color> highlight_;
    QWheelEvent* wheel_ = nullptr;
    bool lookPending_ = false;
};

}  // namespace ui::detail
