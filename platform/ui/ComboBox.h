#pragma once
// A combo box whose entries come from a data source, editable or not.

#include <QComboBox>

#include <functional>
#include <string>

#include "platform/ui/Events.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextField.h"

namespace ui {

class ComboBox;

class ComboBoxDataSource {
public:
    virtual ~ComboBoxDataSource() = default;
    virtual int numberOfItems(ComboBox& box) = 0;
    virtual std::string itemAt(ComboBox& box, int index) = 0;
};

class ComboBox : public QComboBox {
public:
    ComboBox(const Rect& frame, bool editable);

    // Not owned; reloadData() asks it again.
    void setDataSource(ComboBoxDataSource* source) { source_ = source; }
    void reloadData();
    int numberOfItems() const { return count(); }

    void selectItemAtIndex(int index);
    int indexOfSelectedItem() const { return currentIndex(); }
    std::string stringValue() const { return currentText().toStdString(); }
    void setStringValue(const std::string& text);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setFormatter(const InputFormatter& formatter);

    // Runs when the user picks an entry (not when the program selects one).
    void setSelectionHandler(std::function<void(ComboBox&)> handler) { onSelect_ = std::move(handler); }

    // Hooks for the forms; keyDown() answers true when it took the key.
    virtual void becameFirstResponder() {}
    virtual bool keyDown(const KeyEvent&) { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ComboBoxDataSource* source_ = nullptr;
    int tag_ = 0;
    std::function<void(ComboBox&)> onSelect_;
};

}  // namespace ui
