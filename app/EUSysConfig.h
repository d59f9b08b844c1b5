#pragma once
// The settings sheet's content: the quote and trade servers, the automatic choice of the fastest
// server, the automatic quote refresh with its interval, the idle minutes before the trade panel
// locks itself, and the HTTP proxy of both connections.
//
// A server picked from a list takes effect and is saved at once; an interval or lock span takes
// effect when its field is left; the rest on OK, which saves the quote parameters and the proxy.
// OK refuses proxy settings that a connection could not use or that would break the proxy request,
// and says why.

#include <optional>
#include <string>
#include <system_error>

#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class EGetData;
class showBodyDelegate;

class EUSysConfig : public ui::View, public ui::ComboBoxDataSource {
public:
    static constexpr double kWidth = 500;
    static constexpr double kHeight = 320;
    enum Tag : int { kHqSiteTag = 1, kJySiteTag = 2, kRefreshTag = 3, kLockSpanTag = 4 };
    static constexpr int kMinRefreshSeconds = 5;
    static constexpr int kMinLockMinutes = 1;

    // The hub must outlive the view.
    EUSysConfig(const ui::Rect& frame, EGetData& hub);

    // Fills every control from the current settings; each time the sheet opens.
    void showInfo();

    // The check boxes.
    void changeAutoRefresh();
    void changeFindBest();
    void changeHttpAgentFlag();
    // OK and cancel.
    void doneButtonClick();
    void cancelButtonClick();
    // Esc cancels, from any control of the sheet that does not take it itself (an open list).
    void keyDown(const ui::KeyEvent& event) override;

    // The server lists, by tag.
    int numberOfItems(ui::ComboBox& box) override;
    std::string itemAt(ui::ComboBox& box, int index) override;
    void comboBoxSelectionDidChange(ui::ComboBox& box);
    // A field was left (or Return pressed in it).
    void controlTextDidEndEditing(ui::TextField& field);

    // Copies the form into the quote parameters and the proxy settings and saves both.
    void saveRefreshPara();

    // Why the proxy settings cannot be taken, or empty when they can: with the proxy on, a host
    // without blanks or control characters and a port of 1 to 65535 in digits; a user name without
    // ":", which would end the name inside the proxy's credentials.
    static std::string proxySettingsProblem(bool used, const std::string& host, const std::string& port,
                                            const std::string& user);

    // The application delegate; not owned.
    showBodyDelegate* showDelegate = nullptr;

    // Controls (owned by the view).
    ui::ComboBox* hqSiteComboBox = nullptr;
    ui::ComboBox* jySiteComboBox = nullptr;
    ui::CheckBox* autoFindbest = nullptr;
    ui::CheckBox* autoRefresh = nullptr;
    ui::TextField* refreshCountText = nullptr;
    ui::TextField* lockspanText = nullptr;
    ui::CheckBox* httpAgentFlag = nullptr;
    ui::TextField* agentAddressText = nullptr;
    ui::TextField* agentPortText = nullptr;
    ui::TextField* agentUserText = nullptr;
    ui::SecureTextField* agentPasswordText = nullptr;
    ui::Label* jylabelText = nullptr;
    // Where the proxy password is kept.
    ui::Label* passwordStoreText = nullptr;
    ui::Button* doneButton = nullptr;
    ui::Button* cancelButton = nullptr;

private:
    void createControls();
    ui::Label* addLabel(const ui::Rect& frame, const std::string& text);
    ui::TextField* addField(ui::TextField* field);
    // Applies the interval or lock span field as leaving it does.
    void applyRefreshField();
    void applyLockSpanField();
    // A whole number of at least `floor` for the setting; below it, the floor, also put back into
    // the field. None when the field is empty.
    std::optional<float> applyField(ui::TextField& field, int floor);
    // Switches to the site of the list at `index` unless it is the one in use.
    void chooseHqSite(int index);
    void chooseJySite(int index);
    // Stores and saves the index; false when it is not a site of the list or already in use.
    bool chooseSite(bool quote, int index);
    // The index of the first site of the list with this name, -1 when none has it.
    int siteIndexNamed(bool quote, const std::string& name) const;
    // Keeps the first failed save of one press of the done button, for the word to the user.
    void noteSave(std::error_code failure);

    EGetData& hub_;
    std::error_code saveFailure_;
};
