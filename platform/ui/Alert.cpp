#include "platform/ui/Alert.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

AlertPresenter* installed = nullptr;

// A short text would make a box so narrow that a window manager cuts its title away.
constexpr int kMinimumAlertWidth = 300;

}  // namespace

Alert Alert::notice(const std::string& message, const std::string& informativeText) {
    Alert alert;
    alert.message = message;
    alert.informativeText = informativeText;
    return alert;
}

Alert Alert::confirmation(const std::string& message, const std::string& informativeText) {
    Alert alert;
    alert.message = message;
    alert.informativeText = informativeText;
    alert.buttons = {"确定", "取消"};
    return alert;
}

int MessageBoxPresenter::present(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(detail::toQString(alert.title));
    // Alerts show server and user texts: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(detail::toQString(alert.message));
    box.setInformativeText(detail::toQString(alert.informativeText));
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    const int answers[] = {AlertDefault, AlertAlternate, AlertOther};
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (std::size_t i = 0; i < alert.buttons.size() && i < 3; ++i) {
        QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* button = box.addButton(detail::toQString(alert.buttons[i]), role);
        if (i == 0)
            box.setDefaultButton(button);
        buttons.emplace_back(button, answers[i]);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(kMinimumAlertWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    for (auto& [button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    // Closed without a button: the last button (the cancel one) answers, or the default when alone.
    return buttons.empty() ? AlertDefault : buttons.back().second;
}

int ScriptedAlertPresenter::present(const Alert& alert) {
    shown_.push_back(alert);
    if (answers_.empty())
        return AlertDefault;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

AlertPresenter& alertPresenter() {
    static MessageBoxPresenter messageBox;
    return installed ? *installed : messageBox;
}

void installAlertPresenter(AlertPresenter* presenter) {
    installed = presenter;
}

int runAlert(const Alert& alert) {
    return alertPresenter().present(alert);
}

}  // namespace ui
