/*
 * The window that lists held sales from the store in the shop folder, newest first. Enter recalls
 * the selected sale into the main form, and the context menu deletes it. The first column of each
 * row holds the serial that recall and remove look up. The store returns notices, which are shown
 * as warnings even when a step succeeds, and errors, after which the window keeps its state.
 */
#include "till/held/guadanform.h"

#include "db/messages.h"
#include "platform/shopfolder.h"
#include "till/dialogs/fieldkeys.h"
#include "till/mainform.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace shop::till {

TguadanForm::TguadanForm(TmainForm& main) : QDialog(&main), main_(main), store_(AppPath()) {
    setObjectName(QStringLiteral("TguadanForm"));
    setWindowTitle(QStringLiteral("取单"));

    gdListView = new QTableWidget(0, 6, this);
    gdListView->setObjectName(QStringLiteral("gdListView"));
    gdListView->setHorizontalHeaderLabels({QStringLiteral("流水号"), QStringLiteral("日期"), QStringLiteral("金额"),
                                           QStringLiteral("收银员"), QStringLiteral("销售"), QStringLiteral("会员卡")});
    // The pixel widths of the six columns, in header order.
    const int widths[] = {100, 150, 80, 70, 70, 110};
    for (int i = 0; i < 6; ++i)
        gdListView->setColumnWidth(i, widths[i]);
    gdListView->horizontalHeader()->setHighlightSections(false);
    gdListView->verticalHeader()->hide();
    gdListView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    gdListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdListView->setSelectionMode(QAbstractItemView::SingleSelection);
    gdListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdListView->setShowGrid(true);
    gdListView->setTabKeyNavigation(false);
    gdListView->setWordWrap(false);
    gdListView->setStyleSheet(QStringLiteral("QTableWidget { color: blue; }"));
    gdListView->setContextMenuPolicy(Qt::CustomContextMenu);

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    // Three panels of equal stretch, each holding one key hint.
    for (const char16_t* text : {u"按ESC退出", u"按箭头键↑↓选择条目", u"按回车键确定选择"}) {
        auto* panel = new QLabel(QString::fromUtf16(text), statusBar);
        statusBar->addWidget(panel, 1);
    }

    listMenu = new QMenu(this);
    deleteAction = listMenu->addAction(QStringLiteral("删除"), this, &TguadanForm::deleteClick);
    deleteAction->setObjectName(QStringLiteral("delete"));
    connect(gdListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Delete is enabled only while a row is selected, checked again each time the menu opens.
        deleteAction->setEnabled(!selectedSerial().isEmpty());
        listMenu->popup(gdListView->viewport()->mapToGlobal(at));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(gdListView, 1);
    layout->addWidget(statusBar);

    onEnter(gdListView, [this] { recallSelected(); });
    setFixedSize(596, 220);
    placeBelowTop(*this, main, 150);
    loadList();
    gdListView->setFocus();
}

void TguadanForm::loadList() {
    // The listing is read fresh on each call and the table is emptied first, so loading again does
    // not duplicate rows.
    const held::HeldListing listing = store_.entries();
    gdListView->setRowCount(0);
    // Newest on top.
    for (auto entry = listing.entries.rbegin(); entry != listing.entries.rend(); ++entry) {
        const int row = gdListView->rowCount();
        gdListView->insertRow(row);
        const QString texts[] = {entry->no,
                                 entry->date,
                                 QStringLiteral("￥") + entry->sum,
                                 entry->by,
                                 entry->salesId == u"-1" ? QString() : entry->salesId,
                                 entry->cardId};
        for (int column = 0; column < 6; ++column)
            gdListView->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    // The first row, the newest entry, starts selected so Enter works at once.
    if (gdListView->rowCount() > 0)
        gdListView->selectRow(0);
    if (!listing.notice.isEmpty())
        ShowWarning(listing.notice, this);
}

QString TguadanForm::selectedSerial() const {
    const QList<QTableWidgetItem*> selected = gdListView->selectedItems();
    if (selected.isEmpty())
        return {};
    // The serial always comes from column 0 of the selected row, whichever cell holds the
    // selection.
    const QTableWidgetItem* first = gdListView->item(selected.first()->row(), 0);
    return first ? first->text() : QString();
}

void TguadanForm::recallSelected() {
    const QString serial = selectedSerial();
    // With nothing to recall, Enter just closes the window as rejected.
    if (gdListView->rowCount() == 0 || serial.isEmpty()) {
        reject();
        return;
    }
    const held::RecallResult recalled = store_.recall(serial);
    if (!recalled.notice.isEmpty())
        ShowWarning(recalled.notice, this);
    if (!recalled.ok) {
        // The entry and the sale screen stay as they were.
        ShowError(recalled.error, this);
        return;
    }
    // The held sale's entry and lines go to the main form before the window closes as accepted.
    main_.qudan(recalled.entry, recalled.lines);
    accept();
}

void TguadanForm::deleteClick() {
    const QString serial = selectedSerial();
    if (serial.isEmpty())
        return;
    // The row is taken before remove is called, while the selection still points at it.
    const int row = gdListView->selectedItems().first()->row();
    const held::RemoveResult removed = store_.remove(serial);
    if (!removed.notice.isEmpty())
        ShowWarning(removed.notice, this);
    if (!removed.ok) {
        ShowError(removed.error, this);
        return;
    }
    gdListView->removeRow(row);
    if (gdListView->rowCount() > 0)
        gdListView->selectRow(std::min(row, gdListView->rowCount() - 1));
}

} // namespace shop::till
