// The recall window "取单": the held sales, newest first. Up and Down choose, Enter puts the
// chosen sale back on the sale screen, Escape closes; "删除" in the list's menu removes one.
#pragma once

#include "till/held/heldstore.h"

#include <QDialog>

class QLabel;
class QMenu;
class QStatusBar;
class QTableWidget;

namespace shop::till {

class TmainForm;

class TguadanForm : public QDialog {
    Q_OBJECT
public:
    explicit TguadanForm(TmainForm& main);

    QTableWidget* gdListView;
    QStatusBar* statusBar;
    QMenu* listMenu;
    QAction* deleteAction; // "删除"

    // Reads the list again into the window, newest first, and selects the first row.
    void loadList();
    // Enter: the selected sale back on the sale screen, then the window closes.
    void recallSelected();
    // "删除": the selected held sale is removed.
    void deleteClick();
    // The serial of the selected row, empty when none.
    QString selectedSerial() const;

private:
    TmainForm& main_;
    held::HeldStore store_;
};

} // namespace shop::till
