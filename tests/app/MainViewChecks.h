#pragma once
// What tests read of the main view (the quote pages it shows, the frames of its parts in the three
// trade-panel layouts), and keys typed to it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "platform/ui/Events.h"

// The page views in the main view besides the status bar, the wizard and the trade panel.
inline std::vector<QWidget*> shownPages(EUMainView& view) {
    std::vector<QWidget*> shown;
    for (QWidget* child : view.subviews()) {
        if (child != &view.euBottom()->view() && child != &view.euKey() &&
            !(view.tradeView() && child == &view.tradeView()->view())) {
            shown.push_back(child);
        }
    }
    return shown;
}

// The frames of a main view of width w and height h.
enum class PanelLayout { Docked, Plain, Enlarged };

// Expects the quote page `page`, the wizard, the panel and the status bar where `layout` puts them.
inline void expectPanelLayout(EUMainView& view, EUBase& page, PanelLayout layout, double w, double h) {
    SCOPED_TRACE(layout == PanelLayout::Docked  ? "docked"
                 : layout == PanelLayout::Plain ? "plain"
                                                : "enlarged");
    ASSERT_NE(view.tradeView(), nullptr);
    EUBase& panel = view.tradeView()->view();
    const ui::Rect pages = layout == PanelLayout::Docked  ? ui::Rect{0, 305, w, h - 305}
                           : layout == PanelLayout::Plain ? ui::Rect{0, 20, w, h - 20}
                                                          : ui::Rect{0, h, w, 20};
    const double keyTop = layout == PanelLayout::Plain ? 20 : 305;
    const double panelHeight = layout == PanelLayout::Enlarged ? h - 20 : 285;
    EXPECT_EQ(page.frame(), pages);
    EXPECT_EQ(view.euKey().frame(), (ui::Rect{w - 390, keyTop, 180, 220}));
    EXPECT_EQ(panel.frame(), (ui::Rect{0, 20, w, panelHeight}));
    EXPECT_EQ(panel.superview() == &view, layout != PanelLayout::Plain);
    EXPECT_EQ(view.euBottom()->view().frame(), (ui::Rect{0, 0, w, 20}));
}

// One key as the window hands it to the main view.
inline void pressKey(EUMainView& view, int keyCode, const std::string& characters) {
    ui::KeyEvent event;
    event.keyCode = keyCode;
    event.characters = characters;
    view.getKeyBoardEvent(event);
}

// Letters and digits, one key each, as the keyboard wizard reads them.
inline void typeKeys(EUMainView& view, const std::string& text) {
    for (char c : text) {
        pressKey(view, c >= 'A' ? ui::key::A : ui::key::Digit1, std::string(1, c));
    }
}
