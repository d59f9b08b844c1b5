#pragma once
// A scroll view around a document view, with the scrollers chosen. Tables, outlines and text views
// scroll by themselves: as documents they fill the scroll view and take its scroller choice.

#include <QWidget>

#include "platform/ui/Geometry.h"

class QScrollArea;

namespace ui {

class ScrollView : public QWidget {
public:
    explicit ScrollView(const Rect& frame);

    // The scroll view takes the document over.
    void setDocumentView(QWidget* document);
    QWidget* documentView() const { return document_; }
    void setHasVerticalScroller(bool has);
    void setHasHorizontalScroller(bool has);
    void setDrawsBackground(bool draws);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyScrollers();
    void fillWithDocument();

    QWidget* document_ = nullptr;
    QScrollArea* area_ = nullptr;  // only for documents that do not scroll by themselves
    bool vertical_ = false;
    bool horizontal_ = false;
    bool drawsBackground_ = true;
};

}  // namespace ui
