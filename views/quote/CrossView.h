#pragma once
// The cross-hair overlay of a chart: two white lines, drawn only while shown. The chart that owns it
// places the lines and shows or hides it; mouse presses on the overlay reach the chart beneath.

#include "platform/ui/View.h"

class CrossView : public ui::View {
public:
    // typeFlag 1: the minute chart's form; 2: the K-line chart's three panes.
    CrossView(const ui::Rect& frame, float perRowHeight);

    void setFrame(const ui::Rect& frame) override;
    void refreshShow() { setNeedsDisplay(); }
    void rightMouseDown(const ui::MouseEvent& event) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    float xPos() const { return xPos_; }
    void setXPos(float x) { xPos_ = x; }
    float yPos() const { return yPos_; }
    void setYPos(float y) { yPos_ = y; }
    float perRowHeight() const { return perRowHeight_; }
    void setPerRowHeight(float h) { perRowHeight_ = h; }
    float viewWidth() const { return viewWidth_; }
    void setViewWidth(float w) { viewWidth_ = w; }
    float titleHeight() const { return titleHeight_; }
    void setTitleHeight(float h) { titleHeight_ = h; }
    bool showFlag() const { return showFlag_; }
    void setShowFlag(bool shown) { showFlag_ = shown; }
    int typeFlag() const { return typeFlag_; }
    void setTypeFlag(int type) { typeFlag_ = type; }
    const ui::Rect& topRect() const { return topRect_; }
    void setTopRect(const ui::Rect& r) { topRect_ = r; }
    const ui::Rect& midRect() const { return midRect_; }
    void setMidRect(const ui::Rect& r) { midRect_ = r; }
    const ui::Rect& btmRect() const { return btmRect_; }
    void setBtmRect(const ui::Rect& r) { btmRect_ = r; }

private:
    float xPos_ = 0;
    float yPos_ = 0;
    float perRowHeight_ = 0;
    float viewWidth_ = 0;
    float titleHeight_ = 0;
    bool showFlag_ = false;
    int typeFlag_ = 0;
    ui::Rect topRect_, midRect_, btmRect_;
};
