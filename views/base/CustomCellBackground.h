#pragma once
// The check-code picture of the login form: four decimal digits over a light gradient, a new code on
// every click, and the comparison with what the user typed. The code never leaves the client.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/View.h"

class CustomCellBackground : public ui::View {
public:
    static constexpr double kDigitFontSize = 16;

    explicit CustomCellBackground(const ui::Rect& frame);

    // The picture is in use; a typed code can match only while it is.
    bool bshowyzm() const { return bshowyzm_; }
    void setBshowyzm(bool show) { bshowyzm_ = show; }

    // Makes a new code, never the one it replaces, and redraws.
    void GenYzm();
    // True when the picture is in use, a code exists and the text equals it exactly.
    bool IsValidYzm(std::string_view typed) const;

    void mouseUp(const ui::MouseEvent& event) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

private:
    void makeCode();

    bool bshowyzm_ = false;
    std::optional<std::string> m_yzmstr;
};
