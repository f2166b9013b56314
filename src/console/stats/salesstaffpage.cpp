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
const QString kCode = QStringLiteral("代码：");
const QString kNewCode = QStringLiteral("请输入代码：");
} // namespace

SalesStaffPage::SalesStaffPage(TDM& dm, QWidget* parent)
    : QWidget(parent), dm_(dm), reader_(dm.connection().path(), this) {
    setObjectName(QStringLiteral("SalesSheet"));
    DBGridEh6 =
        new DataGrid(dm_.salesTbl,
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
    staffBox->setFixedWidth(std::max(300, staffBox->sizeHint().width()));

    connect(DBGridEh6, &DataGrid::currentRowChanged, this, &SalesStaffPage::DBGridEh6CellClick);
    // A click on the line already current fills the boxes again too.
    connect(DBGridEh6->view(), &QAbstractItemView::clicked, this,
            [this] { DBGridEh6CellClick(dm_.salesTbl.current()); });
    connect(addBtn, &QPushButton::clicked, this, &SalesStaffPage::cxButton6Click);
    connect(saveBtn, &QPushButton::clicked, this, &SalesStaffPage::saveSaleBtnClick);
    connect(deleteBtn, &QPushButton::clicked, this, &SalesStaffPage::delSaleBtnClick);
    connect(recordBtn, &QPushButton::clicked, this, &SalesStaffPage::recordBtnClick);
    connect(salesMonth_from, &QDateEdit::dateChanged, this, &SalesStaffPage::periodChanged);
    connect(salesMonth_to, &QDateEdit::dateChanged, this, &SalesStaffPage::periodChanged);
}

void SalesStaffPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SalesSheetShow();
}

void SalesStaffPage::SalesSheetShow() {
    const QDate today = Clock::today();
    const QDate first(today.year(), today.month(), 1);
    {
        const QSignalBlocker blockFrom(salesMonth_from), blockTo(salesMonth_to);
        salesMonth_from->setDate(first);
        salesMonth_to->setDate(first.addMonths(1).addDays(-1));
    }
    dm_.benyueFrom = salesMonth_from->date();
    dm_.benyueTo = salesMonth_to->date();
    try {
        dm_.salesTbl.close();
        dm_.salesTbl.open();
        fillCumulativeTakings();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

void SalesStaffPage::fillCumulativeTakings() {
    Dataset& sales = dm_.salesTbl;
    if (sales.rowCount() == 0 || !sales.isNullAt(0, sales.fieldIndex(QStringLiteral("amount"))))
        return;
    // All or nothing: a failure leaves the file as it was and the page shows what it has.
    try {
        db::Connection& connection = sales.connection();
        db::Transaction transaction(connection);
        connection.exec(QStringLiteral("update sales set amount=(select total(total_money) from orderlist "
                                       "where orderlist.sales_id=sales.sales_id)"));
        transaction.commit();
        sales.refresh();
    } catch (const db::DbError&) {
    }
}

void SalesStaffPage::periodChanged() {
    dm_.benyueFrom = salesMonth_from->date();
    dm_.benyueTo = salesMonth_to->date();
    try {
        dm_.salesTbl.refresh();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

void SalesStaffPage::recordBtnClick() {
    Dataset& sales = dm_.salesTbl;
    if (sales.current() < 0 || sales.state() == Dataset::State::Insert)
        return;
    ReportRequest request{ShopReport::SalesRecord, salesMonth_from->date(), salesMonth_to->date(), {}};
    request.salesId = sales.value(sales.current(), QStringLiteral("sales_id")).toLongLong();
    runReport(reader_, this, request);
}

void SalesStaffPage::DBGridEh6CellClick(int row) {
    Dataset& sales = dm_.salesTbl;
    if (row < 0 || sales.state() == Dataset::State::Insert)
        return;
    salesNoEdit->setEnabled(false);
    salesNoEdit->setText(sales.value(row, QStringLiteral("sales_No")).toString());
    salesLbl->setText(kCode);
    SalesNameEdit->setText(sales.value(row, QStringLiteral("sales_name")).toString());
    saleremarkEdt->setText(sales.value(row, QStringLiteral("remark")).toString());
}

void SalesStaffPage::cxButton6Click() {
    salesNoEdit->clear();
    salesNoEdit->setEnabled(true);
    salesLbl->setText(kNewCode);
    salesNoEdit->setFocus();
}

void SalesStaffPage::saveSaleBtnClick() {
    const QString code = salesNoEdit->text().trimmed();
    if (code.isEmpty())
        return;
    Dataset& sales = dm_.salesTbl;
    const bool adding = salesLbl->text() == kNewCode;
    if (!adding && sales.current() < 0)
        return;
    try {
        if (adding)
            sales.insert();
        else
            sales.edit();
        sales.setField(QStringLiteral("sales_No"), code);
        sales.setField(QStringLiteral("sales_name"), SalesNameEdit->text().trimmed());
        sales.setField(QStringLiteral("remark"), saleremarkEdt->text().trimmed());
        sales.post();
    } catch (const db::DbError& e) {
        // The boxes keep what was typed for another try.
        sales.cancel();
        ShowError(e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("修改保存成功。"), this);
    salesNoEdit->clear();
    salesNoEdit->setEnabled(false);
    SalesNameEdit->clear();
}

void SalesStaffPage::delSaleBtnClick() {
    Dataset& sales = dm_.salesTbl;
    if (sales.current() < 0)
        return;
    if (!AskYesNo(QStringLiteral("是否删除销售人员：") + SalesNameEdit->text(), this))
        return;
    try {
        sales.remove();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

} // namespace shop::console
