/*
 * Holds one document widget in one of two ways: a widget that scrolls by itself becomes a direct
 * child filling the view, any other goes into a scroll area made for it. The scroller and
 * background choices are kept as flags and reapplied, so they may be set before or after the
 * document.
 */
#include "platform/ui/ScrollView.h"

#include <QAbstractScrollArea>
#include <QScrollArea>

#include "platform/ui/View.h"

namespace ui {

ScrollView::ScrollView(const Rect& frame) {
    setWidgetFrame(*this, frame);
}

void ScrollView::setDocumentView(QWidget* document) {
    // A scroll area owns its widget, so a former document inside it is deleted too.
    delete area_;
    area_ = nullptr;
    document_ = document;
    if (!document)
        return;
    if (qobject_cast<QAbstractScrollArea*>(document)) {
        document->setParent(this);
        fillWithDocument();
        // setParent() hides a widget, so it has to be shown again.
        document->show();
    } else {
        area_ = new QScrollArea(this);
        area_->setGeometry(rect());
        area_->setWidget(document);
        area_->show();
    }
    applyScrollers();
}

void ScrollView::setHasVerticalScroller(bool has) {
    vertical_ = has;
    applyScrollers();
}

void ScrollView::setHasHorizontalScroller(bool has) {
    horizontal_ = has;
    applyScrollers();
}

void ScrollView::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    applyScrollers();
}

void ScrollView::applyScrollers() {
    QAbstractScrollArea* scroller = area_ ? area_ : qobject_cast<QAbstractScrollArea*>(document_);
    if (!scroller)
        return;
    scroller->setVerticalScrollBarPolicy(vertical_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(horizontal_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // A document that scrolls by itself keeps its own frame and background.
    if (area_) {
        area_->setFrameShape(QFrame::NoFrame);
        area_->viewport()->setAutoFillBackground(drawsBackground_);
        area_->setAutoFillBackground(drawsBackground_);
    }
}

// Through the kit's frame, so that the document's remembered frame follows the scroll view's size.
void ScrollView::fillWithDocument() {
    setWidgetFrame(*document_, {0, 0, double(width()), double(height())});
}

void ScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (area_) {
        area_->setGeometry(rect());
    } else if (document_) {
        fillWithDocument();
    }
}

}  // namespace ui
