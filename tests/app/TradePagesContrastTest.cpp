// Every trade page of the demo stock and credit accounts, opened from its name in the function tree
// of the real application against the simulated broker, and grabbed from the main window as it is
// drawn: the text of each caption, value and grid cell must stand out from the pixels behind it.
// No picture is compared with a stored one; each text's colour is measured against the colour that
// fills most of its own rectangle. HVMB_TRADE_PAGE_SHOTS=folder keeps a picture of every page.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/TableView.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/TradeFunctionTable.h"

namespace {

using ui::contrastRatio;
using ui::kMinTextContrast;
using ui::relativeLuminance;

// A selected row's background against the rows around it: the light grey of the trade grids on
// white is about 1.9.
constexpr double kMinSelectionContrast = 1.5;

// A text as drawn: where (in the grabbed window's pixels), in which colour, and what it says.
struct TextSample {
    std::string text;
    QRect rect;
    QColor colour;
    QWidget* owner;
};

QRect textRect(const QString& text, const QFont& font, Qt::Alignment alignment, const QRect& area) {
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    return QStyle::alignedRect(Qt::LeftToRight, alignment, size, area) & area;
}

// The part of `local` (in the widget's coordinates) that its ancestors up to the window leave shown,
// in the window's coordinates.
QRect shownRect(QWidget* widget, QRect local) {
    QRect r = local & widget->rect();
    for (QWidget* w = widget; w != widget->window(); w = w->parentWidget()) {
        r.translate(w->pos());
        r &= w->parentWidget()->rect();
    }
    return r;
}

// True when the widget itself (not something drawn over it) is what the window shows at `at`.
bool onTop(QWidget* widget, QPoint at) {
    QWidget* hit = widget->window()->childAt(at);
    return hit != nullptr && (hit == widget || widget->isAncestorOf(hit));
}

void addSample(std::vector<TextSample>& out, QWidget* owner, const QString& text, const QRect& local,
               const QColor& colour) {
    if (text.trimmed().isEmpty()) {
        return;
    }
    const QRect r = shownRect(owner, local);
    if (r.width() < 4 || r.height() < 4 || !onTop(owner, r.center())) {
        return;
    }
    out.push_back({text.toStdString(), r, colour, owner});
}

// The texts of the table's cells in rows `first` to `last`, each in its cell's own colour.
void addRowTexts(std::vector<TextSample>& out, ui::TableView& table, int first, int last) {
    QWidget* port = table.viewport();
    for (int row = first; row >= 0 && row <= last; ++row) {
        for (int column = 0; column < table.numberOfColumns(); ++column) {
            const ui::CellAttributes cell = table.cellAttributes(column, row);
            const QRect area = table.visualRect(table.model()->index(row, column)).adjusted(2, 1, -2, -1);
            QFont font = table.font();
            font.setPointSizeF(cell.fontSize);
            const QString text = QString::fromStdString(cell.text);
            const Qt::Alignment align = (cell.alignment == ui::Alignment::Right    ? Qt::AlignRight
                                         : cell.alignment == ui::Alignment::Center ? Qt::AlignHCenter
                                                                                   : Qt::AlignLeft) |
                                        Qt::AlignVCenter;
            addSample(
                out, port, text, textRect(text, font, align, area),
                QColor::fromRgbF(float(cell.textColor.r), float(cell.textColor.g), float(cell.textColor.b)));
        }
    }
}

// The texts of the labels, fields, boxes and table cells shown under `root`.
std::vector<TextSample> textsUnder(QWidget& root) {
    std::vector<TextSample> out;
    QWidget* top = root.window();
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            addSample(out, label, label->text(),
                      textRect(label->text(), label->font(), label->alignment(), label->contentsRect()),
                      label->palette().color(QPalette::WindowText));
        } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
            addSample(out, field, field->text(),
                      textRect(field->text(), field->font(), field->alignment(),
                               field->rect().adjusted(3, 1, -3, -1)),
                      // A field the form gave the focus shows its text selected.
                      field->palette().color(field->hasSelectedText() ? QPalette::HighlightedText
                                                                      : QPalette::Text));
        } else if (auto* box = qobject_cast<QComboBox*>(w); box != nullptr && !box->isEditable()) {
            addSample(out, box, box->currentText(),
                      textRect(box->currentText(), box->font(), Qt::AlignLeft | Qt::AlignVCenter,
                               box->rect().adjusted(4, 1, -20, -1)),
                      box->palette().color(QPalette::ButtonText));
        } else if (auto* table = dynamic_cast<ui::TableView*>(w)) {
            const int first = table->rowAt(0);
            const int last = table->rowAt(table->viewport()->height() - 1);
            addRowTexts(out, *table, std::max(first, 0), last < 0 ? table->numberOfRows() - 1 : last);
        }
    }
    return out;
}

// The colour of most pixels of the rectangle (in the grabbed window's pixels).
QColor medianColour(const QImage& shot, const QRect& rect) {
    std::vector<std::pair<double, QColor>> pixels;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            pixels.emplace_back(relativeLuminance(pixel), pixel);
        }
    }
    if (pixels.empty()) {
        return {};
    }
    const auto middle = pixels.begin() + std::ptrdiff_t(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return middle->second;
}

// The colour of the rectangle's pixel that differs most from `background`: a text's ink.
QColor inkColour(const QImage& shot, const QRect& rect, const QColor& background) {
    QColor ink = background;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (contrastRatio(pixel, background) > contrastRatio(ink, background)) {
                ink = pixel;
            }
        }
    }
    return ink;
}

// Why a text cannot be read on the picture, or nothing when it can. Glyphs cover well under half of
// their rectangle, so the pixel of median luminance there is the background (a plain fill or a
// bezel's gradient); the text's colour must differ clearly from it, and some of the rectangle's
// pixels must be of the text's colour (the text is drawn there).
std::string unreadable(const QImage& shot, const TextSample& sample) {
    int inked = 0;
    for (int y = sample.rect.top(); y <= sample.rect.bottom(); ++y) {
        for (int x = sample.rect.left(); x <= sample.rect.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            const int distance = std::max({std::abs(pixel.red() - sample.colour.red()),
                                           std::abs(pixel.green() - sample.colour.green()),
                                           std::abs(pixel.blue() - sample.colour.blue())});
            inked += distance <= 48 ? 1 : 0;
        }
    }
    const QColor background = medianColour(shot, sample.rect);
    const double ratio = contrastRatio(sample.colour, background);
    std::ostringstream why;
    if (ratio < kMinTextContrast) {
        why << "text " << sample.colour.name().toStdString() << " on " << background.name().toStdString()
            << ": contrast " << ratio;
    } else if (inked < 2) {
        why << "no pixel of the text's colour " << sample.colour.name().toStdString();
    }
    return why.str();
}

class TradePagesContrastTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        driver.app().window()->setContentSize({1024, 680});
        AppDriver::settle();
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }

    // Runs the posted calls and the answers of every trade request sent, until none is left.
    void settleTrade() {
        ETradeComm& comm = *driver.hub().g_TradeComm();
        const auto idle = [&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; };
        for (int round = 0; round < 20; ++round) {
            ASSERT_TRUE(runMainLoopUntil(idle, 120));
            driver.clock().advance(0);
            AppDriver::settle();
            if (idle()) {
                return;
            }
        }
    }

    // Opens a function as its tree node does.
    void open(const TradeFunction& f) {
        if (f.tradeType >= 0) {
            driver.hub().setTradeType(f.tradeType);
        }
        view().getTradeProcess("", -1, f.typeID, f.pareOne, f.paraTwo, "");
        settleTrade();
        // The stock forms show their stock's name, quote and limits once a code is typed.
        auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
        if (f.typeID == tradefunc::kOrderForm && form != nullptr && form->layoutKind() == 0) {
            AppDriver::type(&form->gpcodeText(), "600000");
            settleTrade();
        }
    }

    // Checks every page of the account's tree; the faults found, one line each.
    std::vector<std::string> checkPages(const std::string& account) {
        std::vector<std::string> faults;
        const char* shots = std::getenv("HVMB_TRADE_PAGE_SHOTS");
        std::vector<std::pair<std::string, TradeFunction>> pages;
        for (const auto& top : panel().funcList().rootNode().children) {
            for (const Node* node : {top.get()}) {
                if (auto f = tradeFunctionNamed(node->name)) {
                    pages.emplace_back(node->name, *f);
                }
            }
            for (const auto& child : top->children) {
                if (auto f = tradeFunctionNamed(child->name)) {
                    pages.emplace_back(child->name, *f);
                }
            }
        }
        EXPECT_GE(pages.size(), 16u) << account;
        int index = 0;
        std::size_t checked = 0;
        for (const auto& [name, f] : pages) {
            SCOPED_TRACE(account + " " + name);
            open(f);
            const QImage shot = panel().window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (shots != nullptr) {
                shot.save(QString("%1/%2-%3.png").arg(shots, QString::fromStdString(account)).arg(index));
            }
            ++index;
            const std::vector<TextSample> texts = textsUnder(panel());
            checked += texts.size();
            for (const TextSample& text : texts) {
                if (std::string why = unreadable(shot, text); !why.empty()) {
                    faults.push_back(account + " " + name + " \"" + text.text + "\": " + why);
                }
            }
        }
        // Captions, values and rows of the grids that have data: a few hundred.
        EXPECT_GT(checked, 10 * pages.size()) << account;
        return faults;
    }

    AppDriver driver;
};

TEST_F(TradePagesContrastTest, EveryTextOfEveryPageOfBothDemoAccountsStandsOutFromItsBackground) {
    const struct {
        const char* account;
        const char* password;
    } accounts[] = {{"880012", "123456"}, {"990001", "654321"}};
    for (const auto& a : accounts) {
        ASSERT_TRUE(logInFromMainWindow(driver, a.account, a.password)) << a.account;
        ASSERT_NE(view().tradeView(), nullptr);
        settleTrade();
        std::vector<std::string> faults = checkPages(a.account);
        std::ostringstream list;
        for (const std::string& fault : faults) {
            list << "\n  " << fault;
        }
        EXPECT_TRUE(faults.empty()) << faults.size() << " texts cannot be read:" << list.str();
        view().closeButtonClick();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return view().tradeView() == nullptr;
            },
            120));
    }
}

// The selected row of every trade grid that has rows (a buy and a sell order left open for the
// cancel list): marked by a background of its own, on which each of its texts can be read, in the
// row's own colour wherever that colour reads on it. HVMB_TRADE_PAGE_SHOTS=folder keeps the pictures.
TEST_F(TradePagesContrastTest, TheSelectedRowOfEveryGridStandsOutAndItsTextsCanBeRead) {
    std::vector<simbroker::SimOrder> orders(2);
    for (int i = 0; i < 2; ++i) {
        orders[i].zjzh = "880012";
        orders[i].gddm = "0100000001";
        orders[i].code = "000001";
        orders[i].bsFlag = i;
        orders[i].price = 1.0;
        orders[i].quantity = 100;
    }
    driver.backOffice().addOrders("880012", orders);
    ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
    settleTrade();
    const char* shots = std::getenv("HVMB_TRADE_PAGE_SHOTS");
    std::vector<std::string> faults;
    std::set<std::string> pagesWithRows;
    int shot = 0;
    std::vector<const Node*> nodes;
    for (const auto& top : panel().funcList().rootNode().children) {
        nodes.push_back(top.get());
        for (const auto& child : top->children) {
            nodes.push_back(child.get());
        }
    }
    for (const Node* node : nodes) {
        const std::optional<TradeFunction> f = tradeFunctionNamed(node->name);
        if (!f) {
            continue;
        }
        SCOPED_TRACE(node->name);
        open(*f);
        for (auto* table : panel().findChildren<ui::TableView*>()) {
            if (!table->isVisibleTo(table->window()) || table->numberOfRows() < 2) {
                continue;
            }
            pagesWithRows.insert(node->name);
            for (int row = 0; row < 2; ++row) {
                table->selectRow(row);
                AppDriver::settle();
                const QImage picture =
                    table->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                if (shots != nullptr) {
                    picture.save(QString("%1/selected-%2.png").arg(shots).arg(shot++));
                }
                // The backgrounds of the selected row and of its neighbour, in their first cells.
                const auto rowArea = [&](int r) {
                    return shownRect(table->viewport(), table->visualRect(table->model()->index(r, 0)));
                };
                const QColor selected = medianColour(picture, rowArea(row));
                const QColor other = medianColour(picture, rowArea(1 - row));
                if (contrastRatio(selected, other) < kMinSelectionContrast) {
                    std::ostringstream why;
                    why << node->name << ": selected row " << selected.name().toStdString() << " beside "
                        << other.name().toStdString() << ", contrast " << contrastRatio(selected, other);
                    faults.push_back(why.str());
                }
                std::vector<TextSample> texts;
                addRowTexts(texts, *table, row, row);
                for (TextSample& text : texts) {
                    // A colour of the row that cannot be read on the highlight may give way to one
                    // that can: the text's pixels that stand out most from the highlight.
                    const QColor background = medianColour(picture, text.rect);
                    if (contrastRatio(text.colour, background) < kMinTextContrast) {
                        text.colour = inkColour(picture, text.rect, background);
                    }
                    if (std::string why = unreadable(picture, text); !why.empty()) {
                        faults.push_back(node->name + " selected \"" + text.text + "\": " + why);
                    }
                }
            }
            table->deselectAll();
        }
    }
    EXPECT_TRUE(pagesWithRows.count("撤单") == 1) << "the cancel list shows fewer than two orders";
    EXPECT_GE(pagesWithRows.size(), 3u);
    std::ostringstream list;
    for (const std::string& fault : faults) {
        list << "\n  " << fault;
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << list.str();
}

}  // namespace
