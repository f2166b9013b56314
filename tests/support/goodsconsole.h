// The console on a shop of our own goods, for the goods windows' tests: the user's rights, the
// ribbon, the tree, menus opened and chosen from as the owner does, typing into fields.
#pragma once

#include "console/goods/goodscatalog.h"
#include "support/consolefixture.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;

namespace shop::console {
class DataGrid;
}

namespace shop::test {

class GoodsConsole {
public:
    GoodsConsole();

    // Logs in as a user of `level` (2 full rights) and shows the window.
    void startAs(int level);
    // Clicks a ribbon button: its tab first, then the button.
    void clickRibbon(const QString& text);

    qint64 good(const QString& barcode, double amount, const QString& category = {}, double cost = 5,
                double price = 9.5);
    qint64 service(const QString& code, const QString& category = {});
    void category(const QString& name, int c_type);
    QVariant column(qint64 id, const QString& column);
    // A sale line as the till writes it, on a connection of its own.
    void sell(qint64 id, double amount);

    console::GoodsCatalog& catalog() { return catalog_; }

    ConsoleFixture console;

private:
    console::GoodsCatalog catalog_;
};

// Lets the goods page that holds `within` finish reading its grids (nothing for other pages).
void waitForGrids(const QWidget& within);
// The barcodes a grid shows, in its order, joined by "," (once its page has read it).
QString shownCodes(const console::DataGrid& grid);
// Clicks the line of the grid showing `code` (with `modifiers`, e.g. Ctrl to add it).
void clickLine(const console::DataGrid& grid, const QString& code, Qt::KeyboardModifiers modifiers = {});
void doubleClickLine(const console::DataGrid& grid, const QString& code);
// Clicks the tree's node with this text.
void clickNode(QTreeWidget* tree, const QString& text);
// Drops the menu of `button` down and clicks `item`; false (menu closed again) when the item is
// disabled or missing.
bool chooseFromMenu(QToolButton* button, const QString& item);
// Clears the field and types `text` into it.
void retype(QLineEdit* edit, const QString& text);
// Tab out of the focused field and let the leave check run.
void tabOut(QWidget* from);
// A modal handler for the seam: shows the window, casts it and runs `drive`; the result is the
// window's own.
template <class Window> std::function<int(QDialog&)> driving(std::function<void(Window&)> drive) {
    return [drive](QDialog& dialog) {
        showModal(dialog);
        drive(dynamic_cast<Window&>(dialog));
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
}

} // namespace shop::test
