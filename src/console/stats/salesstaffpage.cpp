/*
 * Shows the sales staff grid with each person's takings over the chosen period, and edits the
 * staff list. Showing the page or changing a date stores the period in the data module and asks
 * the StatsReader to read the list on its own connection. The answer replaces the grid rows and
 * puts the previously shown person back as current. Clicking a row copies its code, name and
 * remark into the boxes, and the add button switches the code label to the new-code prompt; that
 * label text decides whether saving inserts or updates. Each save or delete runs one statement on
 * the module's connection, then reads the list again.
 */
#include "console/stats/salesstaffpage.h"

#include "console/grid/datagrid.h"
#include "console/shell/consoledm.h"
#include "console/stats/statsview.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace shop::console {

namespace {
// The label text doubles as the mode: kNewCode means the next save inserts a new person, and kCode
// means it updates the chosen one.
const QString kCode = QStringLiteral("代码：");
const QString kNewCode = QStringLiteral("请输入代码：");
} // namespace

// rows_ and the grid work on the module's connection, while reader_ gets only the database path so
// it can read on a connection of its own.
SalesStaffPage::SalesStaffPage(TDM& dm, QWidget* parent)
    : QWidget(parent), dm_(dm), rows_(dm.connection(), QStringLiteral("salesQry")),
      reader_(dm.connection().path(), this) {
    setObjectName(QStringLiteral("SalesSheet"));
    DBGridEh6 =
        new DataGrid(rows_,
                     {GridColumn{QStringLiteral("sales_No"), QStringLiteral("编号"), 90},
                      GridColumn{QStringLiteral("sales_name"), QStringLiteral("姓名"), 110},
                      GridColumn{QStringLiteral("benyue"), QStringLiteral("本月销售"), 110, QStringLiteral("￥#0.00")},
                      GridColumn{QStringLiteral("amount"), QStringLiteral("累计销售"), 110, QStringLiteral("￥#0.00")},
                      GridColumn{QStringLiteral("remark"), QStringLiteral("备注"), 160}},
                     this);
    DBGridEh6->setReadOnly(true);
    salesMonth_from = new QDateEdit(this);
    salesMonth_to = new QDateEdit(this);
    for (QDateEdit* edit : {salesMonth_from, salesMonth_to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    recordBtn = new QPushButton(QStringLiteral("查看销售记录"), this);

    staffBox = new QGroupBox(QStringLiteral("销售人员管理"), this);
    salesLbl = new QLabel(kCode, staffBox);
    salesNoEdit = new QLineEdit(staffBox);
    salesNoEdit->setMaxLength(10);
    // The code box stays disabled until the add button opens it, so an existing person's code is
    // shown but cannot be typed over.
    salesNoEdit->setEnabled(false);
    SalesNameEdit = new QLineEdit(staffBox);
    SalesNameEdit->setMaxLength(16);
    saleremarkEdt = new QLineEdit(staffBox);
    saleremarkEdt->setMaxLength(30);
    addBtn = new QPushButton(QStringLiteral("增加销售员"), staffBox);
    saveBtn = new QPushButton(QStringLiteral("保存"), staffBox);
    deleteBtn = new QPushButton(QStringLiteral("删除"), staffBox);
    auto* form = new QFormLayout;
    form->addRow(salesLbl, salesNoEdit);
    form->addRow(QStringLiteral("姓名："), SalesNameEdit);
    form->addRow(QStringLiteral("备注："), saleremarkEdt);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addBtn);
    buttons->addWidget(saveBtn);
    buttons->addWidget(deleteBtn);
    auto* box = new QVBoxLayout(staffBox);
    box->addLayout(form);
    box->addLayout(buttons);
    box->addStretch();

    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("销售期间："), this));
    period->addWidget(salesMonth_from);
    period->addWidget(new QLabel(QStringLiteral("至"), this));
    period->addWidget(salesMonth_to);
    period->addWidget(recordBtn);
    period->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(period);
    left->addWidget(DBGridEh6, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(staffBox);
    // The side box is at least 300 pixels wide, and wider when its contents ask for more.
    staffBox->setFixedWidth(std::max(300, staffBox->sizeHint().width()));

    connect(DBGridEh6, &DataGrid::currentRowChanged, this, &SalesStaffPage::DBGridEh6CellClick);
    // A click on the line already current fills the boxes again too.
    connect(DBGridEh6->view(), &QAbstractItemView::clicked, this, [this] { DBGridEh6CellClick(rows_.current()); });
    connect(addBtn, &QPushButton::clicked, this, &SalesStaffPage::cxButton6Click);
    connect(saveBtn, &QPushButton::clicked, this, &SalesStaffPage::saveSaleBtnClick);
    connect(deleteBtn, &QPushButton::clicked, this, &SalesStaffPage::delSaleBtnClick);
    connect(recordBtn, &QPushButton::clicked, this, &SalesStaffPage::recordBtnClick);
    // Each date box rereads on its own change; SalesSheetShow blocks both while it sets them, so
    // only one read follows.
    connect(salesMonth_from, &QDateEdit::dateChanged, this, &SalesStaffPage::periodChanged);
    connect(salesMonth_to, &QDateEdit::dateChanged, this, &SalesStaffPage::periodChanged);
}

void SalesStaffPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SalesSheetShow();
}

void SalesStaffPage::SalesSheetShow() {
    // Every showing resets the period to the whole current month: from the 1st to the 1st of the
    // next month less one day.
    const QDate today = Clock::today();
    const QDate first(today.year(), today.month(), 1);
    {
        const QSignalBlocker blockFrom(salesMonth_from), blockTo(salesMonth_to);
        salesMonth_from->setDate(first);
        salesMonth_to->setDate(first.addMonths(1).addDays(-1));
    }
    periodChanged();
}

void SalesStaffPage::periodChanged() {
    // The period is stored in the module before each read, so the module holds the dates on
    // screen.
    dm_.benyueFrom = salesMonth_from->date();
    dm_.benyueTo = salesMonth_to->date();
    reread();
}

void SalesStaffPage::reread() {
    const QDate from = salesMonth_from->date();
    const QDate to = salesMonth_to->date();
    // The dates are copied into the job because it runs away from the window. The shown sales_id
    // is taken only when the answer arrives, before showRows swaps the rows, so a choice made
    // during the read is kept. If that person is gone, or none was chosen (0), the loop makes no
    // row current.
    reader_.read<StatTable>([from, to](db::Connection& c) { return SalesStatements::salesStaff(c, from, to); },
                            [this](StatTable table) {
                                const qint64 shown = chosenId();
                                showRows(rows_, std::move(table), {QStringLiteral("benyue"), QStringLiteral("amount")});
                                for (int row = 0; row < rows_.rowCount(); ++row)
                                    if (shown && rows_.value(row, QStringLiteral("sales_id")).toLongLong() == shown)
                                        rows_.setCurrent(row);
                            });
}

qint64 SalesStaffPage::chosenId() const {
    const int row = rows_.current();
    // A row of -1 means no current row and gives 0, which every caller treats as nothing chosen.
    return row < 0 ? 0 : rows_.value(row, QStringLiteral("sales_id")).toLongLong();
}

void SalesStaffPage::recordBtnClick() {
    const qint64 id = chosenId();
    if (!id)
        return;
    // The report covers the dates now in the boxes, which can differ from the last period read,
    // and the chosen person's sales_id.
    ReportRequest request{ShopReport::SalesRecord, salesMonth_from->date(), salesMonth_to->date(), {}};
    request.salesId = id;
    runReport(reader_, this, request);
}

void SalesStaffPage::DBGridEh6CellClick(int row) {
    // A row outside the grid, such as -1 after the list empties, leaves the boxes as they are.
    // Otherwise the page leaves add mode: the code box is locked again and the label returns to
    // kCode.
    if (row < 0 || row >= rows_.rowCount())
        return;
    salesNoEdit->setEnabled(false);
    salesNoEdit->setText(rows_.value(row, QStringLiteral("sales_No")).toString());
    salesLbl->setText(kCode);
    SalesNameEdit->setText(rows_.value(row, QStringLiteral("sales_name")).toString());
    saleremarkEdt->setText(rows_.value(row, QStringLiteral("remark")).toString());
}

void SalesStaffPage::cxButton6Click() {
    // Entering add mode clears only the code box; the name and remark boxes keep what they showed.
    salesNoEdit->clear();
    salesNoEdit->setEnabled(true);
    salesLbl->setText(kNewCode);
    salesNoEdit->setFocus();
}

void SalesStaffPage::saveSaleBtnClick() {
    const QString code = salesNoEdit->text().trimmed();
    if (code.isEmpty())
        return;
    // The mode is read from the label text. An empty code after trimming stops both modes without
    // a message, and update mode also needs a chosen person.
    const bool adding = salesLbl->text() == kNewCode;
    const qint64 id = chosenId();
    if (!adding && !id)
        return;
    db::Params values{{QStringLiteral("no"), code},
                      {QStringLiteral("name"), SalesNameEdit->text().trimmed()},
                      {QStringLiteral("remark"), saleremarkEdt->text().trimmed()}};
    if (!adding)
        values.insert(QStringLiteral("id"), id);
    try {
        // Changes are written directly on the module's connection rather than through reader_, and
        // the reread below then fetches the list with the change.
        if (adding)
            dm_.connection().exec(
                QStringLiteral("insert into sales(sales_No,sales_name,remark) values(:no,:name,:remark)"), values);
        else
            dm_.connection().exec(
                QStringLiteral("update sales set sales_No=:no,sales_name=:name,remark=:remark where sales_id=:id"),
                values);
    } catch (const db::DbError& e) {
        // The boxes keep what was typed for another try.
        ShowError(e.message(), this);
        return;
    }
    // After success the page leaves add mode and clears the code and name boxes.
    reread();
    ShowNotice(QStringLiteral("修改保存成功。"), this);
    salesNoEdit->clear();
    salesNoEdit->setEnabled(false);
    salesLbl->setText(kCode);
    SalesNameEdit->clear();
}

void SalesStaffPage::delSaleBtnClick() {
    const qint64 id = chosenId();
    if (!id)
        return;
    // The question names the person with the text of the name box.
    if (!AskYesNo(QStringLiteral("是否删除销售人员：") + SalesNameEdit->text(), this))
        return;
    try {
        dm_.connection().exec(QStringLiteral("delete from sales where sales_id=:id"), {{QStringLiteral("id"), id}});
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    reread();
}

} // namespace shop::console
