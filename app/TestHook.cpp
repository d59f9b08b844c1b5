/*
 * Lets a test program drive the running application through a local socket named by an environment
 * variable. settingsWithTestHook checks the path and its folder, puts a clock that can be moved
 * forward into the settings and creates the TestHook. A request is one line of words separated by
 * tabs, and its reply is one line of JSON. Lookups and readings are done while the reply is made;
 * clicks, keys and menu choices are handed back as an action that runs after the reply is sent, so
 * a modal loop they start cannot hold it back.
 */
#include "app/TestHook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <typeinfo>

#include "app/ScreenControls.h"
#include "app/ShiftedAppClock.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kSocketVariable = "HVMB_TEST_SOCKET";

// The socket's path, for the termination handler (no allocation there).
char socketPath[PATH_MAX] = {};

// A socket file left behind would let the next run listen on a path someone else may have taken
// over meanwhile; it goes with the process, on SIGTERM and SIGINT too.
extern "C" void removeSocketAndEnd(int signal) {
    ::unlink(socketPath);
    ::raise(signal);  // the handler was reset: the default action ends the process
}

void removeSocketOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeSocketAndEnd;
    // The disposition is reset on entry to the handler, but the signal stays blocked until the
    // handler returns. The one raised inside is therefore delivered just afterwards and meets the
    // default action.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The folder must be the user's own, a real folder, and closed to everyone else: whoever can reach
// the socket can trade on the logged-in account.
bool folderIsPrivate(const QString& folder) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a folder is seen as a link and fails the
    // S_ISDIR test below.
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        // A folder that is not there yet is made, parents included, and then closed, since mkpath
        // by itself leaves the mode to the umask. The second lstat fills `info` again, so a new
        // folder passes through the same test as one that was found.
        if (!QDir().mkpath(folder) || chmod(QFile::encodeName(folder).constData(), 0700) != 0 ||
            lstat(QFile::encodeName(folder).constData(), &info) != 0)
            return false;
    }
    // 077 covers the permission bits of group and others: mode 0700 leaves 0 and passes, mode 0750
    // leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string className(const QObject& object) {
    // QObject is polymorphic, so typeid names the object's dynamic class, even one without the
    // Q_OBJECT macro, which Qt's own class name would report as a base class.
    const char* mangled = typeid(object).name();
    int status = 0;
    // The demangled name is a malloc'd buffer that the caller owns, hence std::free as the
    // deleter. When demangling fails the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// On screen: shown, and not clipped away by the widgets it lies in.
bool shown(const QWidget& widget) {
    if (!widget.isVisible())
        return false;
    QRect area = widget.rect();
    // `area` is moved into the parent's coordinates and cut to the parent's rectangle at each step
    // up to the window. A widget 100 wide at x 250 in a parent 200 wide covers 250 to 349, which
    // shares nothing with 0 to 199, so it does not count as shown.
    for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        area = area.translated(w->pos()) & w->parentWidget()->rect();
    }
    return !area.isEmpty();
}

// The top-level widgets on screen: kit windows, message boxes, menus.
std::vector<QWidget*> topLevels() {
    std::vector<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            found.push_back(widget);
    }
    return found;
}

// The window system's id of a window on screen (an X window's under X), for a test that asks the
// window system itself what it shows.
QString windowId(const QWidget& widget) {
    return QString::number(widget.winId());
}

QString titleOf(const QWidget& widget) {
    if (auto* window = dynamic_cast<const ui::Window*>(&widget))
        return qs(window->title());
    return widget.windowTitle();
}

// A window by its title, or the first whose title begins with it (the main window's title goes on
// with the page shown); "*" is the front one: the modal one, else the active one.
QWidget* findWindow(const QString& title) {
    if (title == "*") {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        // Between two windows (an alert just gone) none is active: the largest shown stands in.
        QWidget* largest = nullptr;
        for (QWidget* widget : topLevels()) {
            if (!largest || widget->width() * widget->height() > largest->width() * largest->height())
                largest = widget;
        }
        return largest;
    }
    // Whole titles are tried over all windows before beginnings, so a window called "Trade" is
    // found even when "Trade log" comes earlier in the list.
    for (QWidget* widget : topLevels()) {
        if (titleOf(*widget) == title)
            return widget;
    }
    for (QWidget* widget : topLevels()) {
        // A missing argument arrives as an empty string, with which any title begins. The check
        // leaves it to match only a window without a title, in the loop above.
        if (!title.isEmpty() && titleOf(*widget).startsWith(title))
            return widget;
    }
    return nullptr;
}

// Where the keyboard goes: the focused widget, else the front window's focus or the window.
QWidget* keyTarget() {
    // No widget has the application's focus while none of its windows is active. The front window
    // still remembers which of its widgets had it, so keys can be sent without the window being
    // active.
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    QWidget* front = findWindow("*");
    if (front && front->focusWidget())
        return front->focusWidget();
    return front;
}

struct DrawnText {
    QString text;
    ui::View* view;
    QPointF centre;  // in the view's Qt coordinates
};

// The texts a view draws itself, where the view is not covered up; each with its centre.
std::vector<DrawnText> drawnTexts(ui::View& view) {
    // Takes the text and then x, y, width and height from a recorded call. The text group is
    // greedy and runs to the last quote that four numbers follow, so a text may itself hold
    // quotes. The pattern is static so that it is compiled once.
    static const std::regex line(
        R"re(^drawText "(.*)" (-?[\d.e+-]+) (-?[\d.e+-]+) (-?[\d.e+-]+) (-?[\d.e+-]+),)re");
    std::vector<DrawnText> texts;
    const QRegion visible = view.visibleRegion();
    for (const std::string& call : ui::recordDrawing(view)) {
        std::smatch m;
        if (!std::regex_search(call, m, line))
            continue;
        const double x = std::stod(m[2]), y = std::stod(m[3]), w = std::stod(m[4]), h = std::stod(m[5]);
        // Recorded y counts up from the view's bottom edge and Qt's counts down from the top,
        // hence the flip: in a view 100 high, y 10 and height 20 give a centre 80 below the top.
        const QPointF centre(x + w / 2, view.height() - (y + h / 2));
        if (m[1].length() == 0 || !visible.contains(centre.toPoint()))
            continue;
        texts.push_back({qs(m[1]), &view, centre});
    }
    return texts;
}

// The rows of an item view that are in sight, a tree's open branches included, each with the
// visible index of every column.
std::vector<std::vector<QModelIndex>> visibleRows(QAbstractItemView& view, bool inSightOnly = true) {
    std::vector<std::vector<QModelIndex>> rows;
    QAbstractItemModel* model = view.model();
    if (!model)
        return rows;
    auto* tree = qobject_cast<QTreeView*>(&view);
    const QRect viewport = view.viewport()->rect();
    // Goes depth first, in the order the rows are displayed: a row, then its children. It is a
    // std::function because the lambda has to call itself by name.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex first = model->index(r, 0, parent);
            // visualRect gives viewport coordinates, as `viewport` does. With inSightOnly false
            // the rows scrolled away are listed too, which clickByName needs to find a row before
            // it scrolls to it.
            if (!inSightOnly || view.visualRect(first).intersects(viewport)) {
                std::vector<QModelIndex> row;
                for (int c = 0; c < model->columnCount(parent); ++c)
                    row.push_back(model->index(r, c, parent));
                rows.push_back(row);
            }
            // This stands outside the test above because an open row scrolled off the top may have
            // children that are in sight. Views other than trees stay at the top level.
            if (tree && tree->isExpanded(first))
                walk(first);
        }
    };
    walk(QModelIndex());
    return rows;
}

QJsonObject tableTexts(QAbstractItemView& table) {
    QJsonObject out{{"kind", "table"}};
    QAbstractItemModel* model = table.model();
    // A table without a model still answers with its kind, but has neither "columns" nor "rows".
    if (!model)
        return out;
    QJsonArray columns;
    // The titles come from the model and not from the header's layout, so hidden or moved columns
    // are listed as well, in the same order as the cells of a top-level row.
    for (int c = 0; c < model->columnCount(); ++c)
        columns.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QJsonArray rows;
    for (const std::vector<QModelIndex>& indexes : visibleRows(table)) {
        QJsonArray row;
        for (const QModelIndex& index : indexes)
            row.append(index.data(Qt::DisplayRole).toString());
        rows.append(row);
    }
    out["columns"] = columns;
    out["rows"] = rows;
    return out;
}

// Everything readable in a window: controls with their texts, tables, and the views' own drawing.
QJsonArray windowTexts(QWidget& window) {
    QJsonArray items;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!shown(*widget))
            continue;
        QJsonObject item;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // This is the editor inside an editable combo box, whose text the combo's own entry
            // already gives.
            if (qobject_cast<QComboBox*>(widget->parentWidget()))
                continue;
            // displayText is what the user sees, so a password field answers with its mask
            // characters.
            item = {{"kind", "field"}, {"text", edit->displayText()}};
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            item = {{"kind", "combo"}, {"text", combo->currentText()}};
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            item = {{"kind", "button"}, {"text", button->text()}};
            if (button->isCheckable())
                item["checked"] = button->isChecked();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            item = {{"kind", "label"}, {"text", label->text()}};
        } else if (auto* textView = qobject_cast<QTextEdit*>(widget)) {
            item = {{"kind", "text"}, {"text", textView->toPlainText()}};
        } else if (qobject_cast<QHeaderView*>(widget)) {
            // This test must come before the one for item views: QHeaderView is derived from
            // QAbstractItemView and would otherwise be listed as a table of its own.
            continue;  // its table tells its titles
        } else if (auto* table = qobject_cast<QAbstractItemView*>(widget)) {
            item = tableTexts(*table);
        } else if (auto* view = dynamic_cast<ui::View*>(widget)) {
            QJsonArray texts;
            for (const DrawnText& drawn : drawnTexts(*view))
                texts.append(drawn.text);
            // A view that draws no text in sight is left out, which keeps mere containers from
            // filling the list.
            if (texts.isEmpty())
                continue;
            item = {{"kind", "drawn"}, {"texts", texts}};
        } else {
            continue;
        }
        item["class"] = qs(className(*widget));
        item["enabled"] = widget->isEnabled();
        // -1 is tagOf's answer for a widget that has no tag; such an item goes without the key.
        if (const int tag = screen::tagOf(widget); tag != -1)
            item["tag"] = tag;
        // The window's own focus widget: what typing reaches, whether or not the window is active.
        if (widget == window.focusWidget())
            item["focus"] = true;
        items.append(item);
    }
    return items;
}

// A press and a release of the left button at a point of a widget, with the focus a click gives;
// twice, the second press as a double click, for `clicks` 2.
void clickAt(QWidget* widget, QPointF point, int clicks = 1) {
    // The event is sent to the deepest child under the point, with the point in that child's
    // coordinates: a click at (110, 60) on a button placed at (100, 50) arrives as (10, 10). Where
    // there is no child, the widget itself is the target.
    QWidget* target = widget->childAt(point.toPoint());
    if (target) {
        point = target->mapFrom(widget, point);
    } else {
        target = widget;
    }
    // The window is activated before the focus is set, since setFocus gives the keyboard to a
    // widget of the active window.
    target->window()->activateWindow();
    // The focus goes to the nearest widget, from the target upwards, that accepts it by click, so
    // clicking a plain label inside a focusable control focuses the control. The walk ends at the
    // window and does not go on to the window's parent.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (w->focusPolicy() & Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow())
            break;
    }
    const QPointF global = target->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The last two button arguments differ from the press: the left button caused the event, but
    // no button is down any longer.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    if (clicks == 2) {
        QMouseEvent second(QEvent::MouseButtonDblClick, point, global, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(target, &second);
        QMouseEvent secondRelease(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                                  Qt::NoModifier);
        QApplication::sendEvent(target, &secondRelease);
    }
}

// Not covered by another widget: a click at its middle reaches it.
bool onTop(QWidget& window, QWidget& control) {
    // childAt expects the window's coordinates, hence mapTo. A hit on a descendant counts as well,
    // because a kit control may wrap the Qt widget that takes the click.
    const QPoint middle = control.mapTo(&window, control.rect().center());
    QWidget* hit = window.childAt(middle);
    return hit && (hit == &control || control.isAncestorOf(hit));
}

// What a click by name hits in a window: a control by "#tag" or by its title, a table's column
// header, or a text a view draws. Empty when nothing shown has that name. By tag, a page's field comes
// before a button: the trade panel's strip numbers its buttons as the pages number their fields.
std::function<void()> clickByName(QWidget& window, const QString& name, int clicks) {
    if (name.startsWith('#')) {
        for (const bool buttons : {false, true}) {
            for (QWidget* control : window.findChildren<QWidget*>()) {
                // The comparison with `buttons` leaves the other controls to the first pass and
                // the buttons to the second. A covered control is not accepted in either. Text
                // after the # that is no number reads as tag 0.
                if (screen::tagOf(control) == name.mid(1).toInt() &&
                    (qobject_cast<QAbstractButton*>(control) != nullptr) == buttons && shown(*control) &&
                    onTop(window, *control))
                    return [control, clicks] { clickAt(control, QRectF(control->rect()).center(), clicks); };
            }
        }
        // A name that begins with # ends here when no tag fits; it is not tried as a title or a
        // cell's text.
        return {};
    }
    // A button in sight before one that another covers (the lock screen's 退出 over the panel's).
    for (const bool inSight : {true, false}) {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!shown(*widget) || (inSight && !onTop(window, *widget)))
                continue;
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text() == name)
                return [widget, clicks] { clickAt(widget, QRectF(widget->rect()).center(), clicks); };
        }
    }
    // Headers are searched before cells, so a column's title wins over a cell with the same text.
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (!shown(*header) || !header->model())
            continue;
        for (int section = 0; section < header->count(); ++section) {
            if (header->model()->headerData(section, header->orientation(), Qt::DisplayRole).toString() !=
                name)
                continue;
            // `section` is the logical index, so a moved column is still found where it now
            // stands, and the viewport position already allows for scrolling. A section at 120
            // that is 80 wide is clicked at x 160.
            const QPointF point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2.0,
                                header->height() / 2.0);
            // A header is a scroll area, which gets its mouse events through its viewport.
            QWidget* viewport = header->viewport();
            return [viewport, point, clicks] { clickAt(viewport, point, clicks); };
        }
    }
    for (QAbstractItemView* items : window.findChildren<QAbstractItemView*>()) {
        if (!shown(*items))
            continue;
        // A row out of sight is scrolled to first, as the user would.
        for (const std::vector<QModelIndex>& row : visibleRows(*items, false)) {
            for (const QModelIndex& index : row) {
                if (index.data(Qt::DisplayRole).toString() != name)
                    continue;
                // The action runs after the reply, when the view may be gone or its model changed.
                // The persistent index follows its row if others are inserted above it, and
                // becomes invalid if the row is removed.
                QPointer<QAbstractItemView> view(items);
                const QPersistentModelIndex at(index);
                return [view, at, clicks] {
                    if (!view || !at.isValid())
                        return;
                    // Scrolling has to come first, because the rectangle visualRect returns moves
                    // with the scroll position.
                    view->scrollTo(at);
                    clickAt(view->viewport(), QRectF(view->visualRect(at)).center(), clicks);
                };
            }
        }
    }
    // Drawn texts are tried last. The centre is worked out now, during the search, and the click
    // goes there later; if a view draws the same text twice, the first one recorded is hit.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        auto* view = dynamic_cast<ui::View*>(widget);
        if (!view || !shown(*view))
            continue;
        for (const DrawnText& drawn : drawnTexts(*view)) {
            if (drawn.text == name) {
                const QPointF centre = drawn.centre;
                return [view, centre, clicks] { clickAt(view, centre, clicks); };
            }
        }
    }
    // An empty function tests as false, which `run` turns into an error reply.
    return {};
}

// sendEvent passes through the application's event filters, so the WindowKeys filter of the main
// window's controller hears these keys before the target does, as it does with real ones.
void sendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Listens on the socket and carries out the commands. The application object is its parent, so
// that object must exist before the hook is made, and it deletes the hook when it goes.
class TestHook : public QObject {
public:
    TestHook(const QString& path, std::shared_ptr<ShiftedAppClock> clock)
        : QObject(qApp), path_(path), clock_(std::move(clock)), server_(new QLocalServer(this)) {
        // The access option has to be set before listen, because it is applied when the socket is
        // created.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket file left by a run that was killed outright would make listen fail on the same
        // path.
        QLocalServer::removeServer(path);
        // Before the socket shows: a signal sent once it is there must find the handler (a program
        // started in the background of a script inherits SIGINT ignored).
        removeSocketOnSignals();
        if (!server_->listen(path)) {
            // A run that was asked for a socket and cannot open it ends with status 2 rather than
            // going on without one.
            std::fprintf(stderr, "hvmb: the test socket %s cannot listen: %s\n", qPrintable(path),
                         qPrintable(server_->errorString()));
            std::exit(2);
        }
        connect(server_, &QLocalServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting clients, so the queue is
            // emptied each time.
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(*socket); });
                // The socket is still emitting its signal at this point, so it is deleted later,
                // from the event loop.
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    ~TestHook() override {
        // This is the orderly end; removeSocketAndEnd removes the file when a signal ends the
        // process.
        server_->close();
        QLocalServer::removeServer(path_);
    }

private:
    void serve(QLocalSocket& socket) {
        // readyRead may bring half a line or several lines. Complete ones are served in order, and
        // a rest stays buffered until its newline arrives.
        while (socket.canReadLine()) {
            // readLine keeps the newline, which chopped(1) takes off. Only tabs separate the
            // words, so titles and texts may contain spaces.
            const QString line = QString::fromUtf8(socket.readLine()).chopped(1);
            std::function<void()> action;
            QJsonObject answer = run(line.split('\t'), action);
            // Compact JSON holds no line breaks, so the newline marks the end of the reply.
            socket.write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + "\n");
            socket.flush();
            // The zero timer runs the action from the event loop once the reply is out. If the
            // action opens a modal alert, its nested loop still delivers readyRead, and the client
            // can go on with `alert` and `answer`. With `this` as context, the action is dropped
            // when the hook is gone.
            if (action)
                QTimer::singleShot(0, this, action);
        }
    }

    static QJsonObject error(const QString& why) { return {{"ok", false}, {"error", why}}; }

    // Answers one command and sets `action` when something is left to do after the reply. For such
    // a command "ok" means that the target was found, not that the action has run; a client learns
    // the result by asking again. An empty line still splits into one empty word and is answered
    // as an unknown command.
    QJsonObject run(const QStringList& args, std::function<void()>& action) {
        const QString& command = args[0];
        // A missing argument reads as an empty string and, where a number is wanted, as 0:
        // `clickat` without coordinates aims at (0, 0).
        const auto arg = [&](int i) { return i < args.size() ? args[i] : QString(); };
        QJsonObject ok{{"ok", true}};
        if (command == "windows") {
            QJsonArray windows;
            for (QWidget* widget : topLevels()) {
                // The size includes the window system's frame, so it can be larger than the area
                // that `clickat` points into.
                const QRect frame = widget->frameGeometry();
                windows.append(QJsonObject{{"title", titleOf(*widget)},
                                           {"class", qs(className(*widget))},
                                           {"active", widget->isActiveWindow()},
                                           {"modal", widget == QApplication::activeModalWidget()},
                                           {"width", frame.width()},
                                           {"height", frame.height()},
                                           {"id", windowId(*widget)}});
            }
            ok["windows"] = windows;
            return ok;
        }
        if (command == "texts") {
            QWidget* window = findWindow(arg(1));
            if (!window)
                return error("no window " + arg(1));
            ok["title"] = titleOf(*window);
            ok["items"] = windowTexts(*window);
            return ok;
        }
        if (command == "alert") {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without an alert the reply is "ok" with no "alert" key, so a client can poll for
            // one; `answer` treats the same case as an error.
            if (!box)
                return ok;
            QJsonArray buttons;
            bool enabled = true;
            for (QAbstractButton* button : box->buttons()) {
                buttons.append(button->text());
                // One disabled button is enough to make this false, so a client can wait until the
                // whole alert accepts an answer.
                enabled = enabled && button->isEnabled();
            }
            ok["alert"] = QJsonObject{
                {"title", box->windowTitle()}, {"text", box->text()}, {"informative", box->informativeText()},
                {"buttons", buttons},          {"enabled", enabled},  {"id", windowId(*box)}};
            return ok;
        }
        if (command == "answer") {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return error("no alert");
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == arg(1)) {
                    action = [button] { clickAt(button, QRectF(button->rect()).center()); };
                    return ok;
                }
            }
            return error("the alert has no button " + arg(1));
        }
        if (command == "key") {
            const QKeySequence sequence = QKeySequence::fromString(arg(1));
            if (sequence.isEmpty())
                return error("no key " + arg(1));
            // A sequence can hold several strokes; the first one is sent and the others are
            // ignored.
            const QKeyCombination combination = sequence[0];
            QWidget* target = keyTarget();
            if (!target)
                return error("nothing has the keyboard");
            ok["to"] = qs(className(*target));
            QPointer<QWidget> to(target);
            // The event carries no text, so this suits keys such as Esc or Return, while
            // characters for a field go through `type`.
            action = [to, combination] {
                if (to)
                    sendKey(to, combination.key(), QString(), combination.keyboardModifiers());
            };
            return ok;
        }
        if (command == "type") {
            QWidget* target = keyTarget();
            if (!target)
                return error("nothing has the keyboard");
            ok["to"] = qs(className(*target));
            QPointer<QWidget> to(target);
            const QString text = arg(1);
            action = [to, text] {
                // The characters all go to the widget chosen before the reply, even if one of them
                // moves the focus. Typing stops when that widget is deleted.
                for (QChar c : text) {
                    if (!to)
                        return;
                    // Qt's codes for letters and digits are those of the upper-case ASCII
                    // characters: "a" and "A" both give 65, "7" gives 55. Other characters, a full
                    // stop or a Chinese one for example, get key 0 and arrive through the event's
                    // text.
                    const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0;
                    sendKey(to, key, QString(c), Qt::NoModifier);
                }
            };
            return ok;
        }
        if (command == "click" || command == "doubleclick") {
            QWidget* window = findWindow(arg(1));
            if (!window)
                return error("no window " + arg(1));
            // The search is made before the reply, so that an unknown name can be reported as an
            // error.
            action = clickByName(*window, arg(2), command == "click" ? 1 : 2);
            return action ? ok : error("nothing shown is called " + arg(2));
        }
        if (command == "clickat") {
            QWidget* window = findWindow(arg(1));
            if (!window)
                return error("no window " + arg(1));
            QPointer<QWidget> to(window);
            // The point counts from the top left corner of the window's own area, without the
            // frame.
            const QPointF point(arg(2).toDouble(), arg(3).toDouble());
            action = [to, point] {
                if (to)
                    clickAt(to, point);
            };
            return ok;
        }
        if (command == "choose") {
            QWidget* window = findWindow(arg(1));
            if (!window)
                return error("no window " + arg(1));
            // Unlike `click`, this lookup takes hidden and covered controls too. The search by
            // title looks at buttons and labels, so a combo box has to be named by its tag.
            QWidget* control = arg(2).startsWith('#') ? screen::control(*window, arg(2).mid(1).toInt())
                                                      : screen::control(*window, arg(2).toStdString());
            if (auto* combo = qobject_cast<QComboBox*>(control)) {
                const int index = combo->findText(arg(3));
                if (index < 0)
                    return error("no item " + arg(3));
                QPointer<QComboBox> to(combo);
                action = [to, index] {
                    if (to) {
                        to->setCurrentIndex(index);
                        // setCurrentIndex does not emit `activated`, which Qt keeps for a choice
                        // made by the user. It is emitted here so that code listening for such a
                        // choice hears it, even when the item was already the current one.
                        emit to->activated(index);
                    }
                };
                return ok;
            }
            // The menu's action is triggered directly and the menu is not opened, so no pop-up is
            // left waiting on screen.
            if (auto* button = qobject_cast<QPushButton*>(control); button && button->menu()) {
                for (QAction* item : button->menu()->actions()) {
                    if (item->text() == arg(3)) {
                        QPointer<QAction> to(item);
                        action = [to] {
                            if (to)
                                to->trigger();
                        };
                        return ok;
                    }
                }
                return error("no item " + arg(3));
            }
            return error("no pop-up " + arg(2));
        }
        if (command == "menu") {
            QWidget* window = findWindow(arg(1));
            auto* bar = window ? window->findChild<QMenuBar*>() : nullptr;
            if (!bar)
                return error("no menu bar in " + arg(1));
            for (QAction* title : bar->actions()) {
                if (title->text() != arg(2) || !title->menu())
                    continue;
                // The menu's direct items are compared; submenus are not searched.
                for (QAction* item : title->menu()->actions()) {
                    // The item's text goes on with its shortcut after a tab.
                    if (item->text().section('\t', 0, 0) != arg(3))
                        continue;
                    // Triggering a disabled action does nothing, and without this check the client
                    // would be told "ok".
                    if (!item->isEnabled())
                        return error(arg(3) + " is disabled");
                    QPointer<QAction> to(item);
                    action = [to] {
                        if (to)
                            to->trigger();
                    };
                    return ok;
                }
                return error("no item " + arg(3) + " in " + arg(2));
            }
            return error("no menu " + arg(2));
        }
        if (command == "grab") {
            QWidget* window = findWindow(arg(1));
            if (!window)
                return error("no window " + arg(1));
            // grab paints the widget into a picture and does not copy the screen, so other windows
            // lying over it do not appear.
            const QPixmap picture = window->grab();
            if (!picture.save(arg(2), "PNG"))
                return error("cannot save " + arg(2));
            // These are device pixels: at a scale factor of 2, a window 1000 wide gives a picture
            // 2000 wide.
            ok["width"] = picture.width();
            ok["height"] = picture.height();
            return ok;
        }
        if (command == "close") {
            // An alert is not a kit window and gets the same error; it is dismissed through
            // `answer`.
            auto* window = dynamic_cast<ui::Window*>(findWindow(arg(1)));
            if (!window)
                return error("no window " + arg(1));
            // The guard tells whether the window still exists, and the typed pointer captured
            // beside it is what closeWindow is called on.
            QPointer<QWidget> to(window);
            action = [to, window] {
                if (to)
                    window->closeWindow();
            };
            return ok;
        }
        if (command == "advance") {
            // This is done before the reply. With 600 the clock reads ten minutes later from the
            // next look on, while pending timers keep their real due time.
            clock_->advance(arg(1).toDouble());
            return ok;
        }
        return error("unknown command " + command);
    }

    QString path_;
    // The same object is in the application's settings, so what `advance` adds here shows in the
    // application's readings.
    std::shared_ptr<ShiftedAppClock> clock_;
    // The hook is its parent. Children are deleted after the destructor's body has run, so the
    // body can still close it.
    QLocalServer* server_;
};

}  // namespace

// Needs the application object, which becomes the hook's parent. Without the variable the default
// settings are returned and nothing listens.
ruvMacAppDelegate::Settings settingsWithTestHook() {
    ruvMacAppDelegate::Settings settings;
    const QString path = qEnvironmentVariable(kSocketVariable);
    if (path.isEmpty())
        return settings;
    // A relative name would be checked against the current folder but listen in the temporary one.
    const QByteArray encoded = QFile::encodeName(path);
    // socketPath must hold the encoded path and its closing zero, so a path of exactly the array's
    // size is already too long. Bytes are counted after encoding, since one character may take
    // several.
    if (!path.startsWith('/') || encoded.size() >= static_cast<qsizetype>(sizeof socketPath)) {
        std::fprintf(stderr, "hvmb: %s must be an absolute path\n", kSocketVariable);
        std::exit(2);
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!folderIsPrivate(folder)) {
        std::fprintf(stderr, "hvmb: %s must be in a folder of the user's own that nobody else can enter\n",
                     kSocketVariable);
        std::exit(2);
    }
    // The size plus one takes the closing zero along. The copy has to be made before the TestHook
    // is created, because its constructor installs the handlers that unlink this path.
    std::memcpy(socketPath, encoded.constData(), static_cast<std::size_t>(encoded.size()) + 1);
    auto clock = std::make_shared<ShiftedAppClock>();
    settings.clock = clock;
    // The pointer is not kept, as the application object owns the hook.
    new TestHook(path, clock);
    return settings;
}
