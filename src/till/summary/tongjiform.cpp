/*
 * Shows the daily summary dialog: it picks a cashier and a day, runs DaySummaryQuery, keeps the
 * result as display texts in shown_, and fills the totals fields and the two grids. The print, SMS
 * and cloud buttons all work from shown_, so they report the last successful query, not what the
 * combo box and date edit now show. The constructor queries once, so shown_ is filled before any
 * button is pressed. The SMS and cloud calls go through runOffThread, with their button disabled
 * until the answer arrives.
 */
#include "till/summary/tongjiform.h"

#include "db/messages.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "till/dialogs/textgrid.h"
#include "till/dialogs/windowkeys.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/outbound/cloudcalls.h"
#include "till/receipt/receiptprinter.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// Used for the total captions and for the numeric grid columns.
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Read-only and unfocusable, so only showFigures writes these fields.
QLineEdit* totalField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(120);
    return field;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter queries wherever the focus is: no button takes it.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(100);
    return b;
}

// Only a Failed outcome yields a message. Every other result gives an empty string, which
// sBitBtn1Click takes as nothing to report.
QString pdfOrFileMessage(const PrintOutcome& outcome) {
    return outcome.result == PrintOutcome::Result::Failed ? outcome.message : QString();
}

} // namespace

// query_ is bound to the connection of main's data module. The worker lambdas below capture calls_
// by value rather than this.
TtongjiForm::TtongjiForm(TmainForm& main)
    : QDialog(&main), main_(main), query_(main.dm().connection()), calls_(main.cloudCalls()) {
    setObjectName(QStringLiteral("TtongjiForm"));
    setWindowTitle(QStringLiteral("日统计表"));

    sellerCbx = new QComboBox(this);
    sellerCbx->setObjectName(QStringLiteral("sellerCbx"));
    // Index 0 is the all-cashiers entry, which queryBtnClick treats as no filter.
    sellerCbx->addItem(allCashiersText());
    // Lists only accounts whose admin level is below 2, in table order.
    for (const SellerAccount& account : main.dm().sellers(2))
        sellerCbx->addItem(account.name);
    sellerCbx->setMinimumWidth(150);
    // Opens on today's date as given by Clock.
    ritongjidate = new QDateEdit(Clock::today(), this);
    ritongjidate->setObjectName(QStringLiteral("ritongjidate"));
    ritongjidate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ritongjidate->setCalendarPopup(true);
    queryBtn = button(this, QStringLiteral("查询"), "queryBtn");

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("收银员："), this));
    top->addWidget(sellerCbx);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(ritongjidate);
    top->addSpacing(16);
    top->addWidget(queryBtn);
    top->addStretch();

    moneyEdit = totalField(this, "moneyEdit");
    countEdit = totalField(this, "countEdit");
    goodscountEdit = totalField(this, "goodscountEdit");
    xianjinEdit = totalField(this, "xianjinEdit");
    kafuEdit = totalField(this, "kafuEdit");
    yinlianEdit = totalField(this, "yinlianEdit");
    wxpayEdt = totalField(this, "wxpayEdt");
    zfbpayEdt = totalField(this, "zfbpayEdt");
    auto* totals = new QGridLayout;
    // Eight caption-and-field pairs, laid out four pairs to a row.
    const std::pair<const char16_t*, QLineEdit*> fields[] = {
        {u"本日销售额：", moneyEdit}, {u"销售次数：", countEdit},  {u"销售商品数量：", goodscountEdit},
        {u"收来现金：", xianjinEdit}, {u"充值卡支付：", kafuEdit}, {u"银联支付：", yinlianEdit},
        {u"微信支付：", wxpayEdt},    {u"支付宝支付：", zfbpayEdt}};
    int at = 0;
    for (const auto& [caption, field] : fields) {
        auto* label = new QLabel(QString::fromUtf16(caption), this);
        label->setAlignment(kRight);
        // The row is at/4, the caption column (at%4)*2 and the field column one more. For example,
        // the sixth pair, at 5, goes to row 1, columns 2 and 3.
        totals->addWidget(label, at / 4, (at % 4) * 2);
        totals->addWidget(field, at / 4, (at % 4) * 2 + 1);
        ++at;
    }

    // The column order must match the row built in showFigures. 销售人员 receives salesNo and 收银员
    // receives seller.
    orderGrid = new TextGrid(QStringLiteral("orderGrid"),
                             {{QStringLiteral("流水号"), 120},
                              {QStringLiteral("销售额"), 90, kRight},
                              {QStringLiteral("收现金"), 90, kRight},
                              {QStringLiteral("银联支付"), 90, kRight},
                              {QStringLiteral("微信支付"), 90, kRight},
                              {QStringLiteral("支付宝支付"), 100, kRight},
                              {QStringLiteral("储值卡支付"), 100, kRight},
                              {QStringLiteral("会员卡号"), 100},
                              {QStringLiteral("销售人员"), 80},
                              {QStringLiteral("收银员"), 80}},
                             this);
    goodsGrid = new TextGrid(QStringLiteral("goodsGrid"),
                             {{QStringLiteral("条码"), 140},
                              {QStringLiteral("名称"), 260},
                              {QStringLiteral("类别"), 120},
                              {QStringLiteral("数量"), 80, kRight},
                              {QStringLiteral("金额"), 100, kRight}},
                             this);
    for (TextGrid* grid : {orderGrid, goodsGrid})
        grid->setEmptyText(QStringLiteral("无数据"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(orderGrid, QStringLiteral("流水单"));
    pages->addTab(goodsGrid, QStringLiteral("销售商品"));

    sBitBtn1 = button(this, QStringLiteral("打印"), "sBitBtn1");
    sBitBtn2 = button(this, QStringLiteral("短信通知"), "sBitBtn2");
    sBitBtn3 = button(this, QStringLiteral("微信通知"), "sBitBtn3");
    // Disabled up front when SMS is off. sBitBtn2Click checks smsOn again.
    if (!calls_->smsOn()) {
        sBitBtn2->setEnabled(false);
        sBitBtn2->setToolTip(QStringLiteral("短信功能未启动"));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sBitBtn1);
    buttons->addWidget(sBitBtn2);
    buttons->addWidget(sBitBtn3);

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(totals);
    root->addWidget(pages, 1);
    root->addLayout(buttons);
    // At least 980 wide, and wider if the layout asks for it.
    resize(std::max(980, sizeHint().width()), 600);

    connect(queryBtn, &QPushButton::clicked, this, &TtongjiForm::queryBtnClick);
    connect(sBitBtn1, &QPushButton::clicked, this, &TtongjiForm::sBitBtn1Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &TtongjiForm::sBitBtn2Click);
    connect(sBitBtn3, &QPushButton::clicked, this, &TtongjiForm::sBitBtn3Click);
    // Enter anywhere in the dialog runs the query. Returning false lets every other key pass on.
    windowKeys(this, [this](QKeyEvent* event) {
        if (!isEnterKey(event))
            return false;
        queryBtnClick();
        return true;
    });

    // Fills shown_ and the grids before the dialog is shown. The focus is set after the query.
    queryBtnClick();
    ritongjidate->setFocus();
}

TtongjiForm::~TtongjiForm() = default;

void TtongjiForm::queryBtnClick() {
    const QString cashierText = sellerCbx->currentText();
    // Index 0, or -1 for an empty combo box, means every cashier. Otherwise the shown name is the
    // seller filter.
    const QString cashier = sellerCbx->currentIndex() <= 0 ? QString() : cashierText;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const DayFigures figures = query_.run(ritongjidate->date(), cashier);
        // The cursor is restored on both the success path and the DbError path, so a failed query
        // does not leave the wait cursor set.
        QApplication::restoreOverrideCursor();
        // shown_ changes only after run succeeds. On an error the previous figures and texts stay
        // in place.
        shown_ = dayTexts(figures, sellerCbx->currentIndex() <= 0 ? allCashiersText() : cashierText);
        showFigures(figures);
    } catch (const db::DbError& error) {
        QApplication::restoreOverrideCursor();
        ShowError(error.message(), this);
    }
}

// The totals come from shown_ and the grids from figures, so shown_ must already hold these
// figures, as queryBtnClick ensures.
void TtongjiForm::showFigures(const DayFigures& figures) {
    countEdit->setText(shown_.count);
    goodscountEdit->setText(shown_.goodsCount);
    moneyEdit->setText(shown_.money);
    xianjinEdit->setText(shown_.cash);
    kafuEdit->setText(shown_.kafu);
    yinlianEdit->setText(shown_.yinlian);
    wxpayEdt->setText(shown_.weixin);
    zfbpayEdt->setText(shown_.zhifb);

    std::vector<GridRow> orders;
    orders.reserve(figures.orders.size());
    // Zero amounts show as blank cells. The second member of each row is left empty.
    for (const SummaryOrder& o : figures.orders)
        orders.push_back(
            {{o.orderId, gridMoneyText(o.totalMoney), gridMoneyText(o.cash), gridMoneyText(o.yinlian),
              gridMoneyText(o.weixin), gridMoneyText(o.zhifb), gridMoneyText(o.kafu), o.cardId, o.salesNo, o.seller},
             {}});
    orderGrid->setRows(std::move(orders));
    std::vector<GridRow> goods;
    goods.reserve(figures.goods.size());
    for (const SummaryGoods& g : figures.goods)
        goods.push_back({{g.barcode, g.name, g.className, shortNumber(g.shuliang), gridMoneyText(g.jine)}, {}});
    goodsGrid->setRows(std::move(goods));
}

void TtongjiForm::sBitBtn1Click() {
    // Writes the text of the last query into the program folder, GB18030-encoded and written
    // atomically. Any write failure stops the function before printing.
    const QString path = AppPath() + QStringLiteral("日统计.txt");
    if (!writeFileAtomically(path, toGb18030Lines(dayReportLines(shown_, Clock::now().time())))) {
        ShowError(QStringLiteral("无法写入文件%1").arg(path), this);
        return;
    }
    // When settings().dayin is true, the function stops once the file is written and does not
    // print.
    if (main_.settings().dayin)
        return;
    ReceiptPrinter printer(main_.settings(), AppPath());
    const QString failed =
        pdfOrFileMessage(printer.printTextFile(path, PrintLook::DayReport, QStringLiteral("日统计.pdf")));
    if (!failed.isEmpty())
        ShowError(failed, this);
}

void TtongjiForm::sBitBtn2Click() {
    // Both smsOn and settings().dx must hold. With dx off the button can be enabled, but the click
    // does nothing.
    if (!calls_->smsOn() || !main_.settings().dx)
        return;
    const QString mobile = main_.settings().mobile;
    const QString text = daySmsText(shown_, Clock::now().time());
    sBitBtn2->setEnabled(false);
    // The worker gets copies of calls_, mobile and text, not this. The completion callback
    // re-enables the button and shows the returned status.
    runOffThread(
        this, [calls = calls_, mobile, text] { return calls->sendMsg(mobile, text); },
        [this](const QString& status) {
            sBitBtn2->setEnabled(true);
            ShowNotice(QStringLiteral("已发短信通知:") + status, this);
        });
}

void TtongjiForm::sBitBtn3Click() {
    // Compares the day of the last query, in shown_, with today, not the date now in the date
    // edit.
    if (shown_.day != Clock::today()) {
        ShowNotice(QStringLiteral("只能对当天进行日记推送!"), this);
        return;
    }
    auto failed = [this] { ShowError(QStringLiteral("日结推送失败!"), this); };
    const QString shopId = main_.names().sid;
    QByteArray body;
    try {
        // Any isuse other than -1 on the 微信日结 row counts as switched off.
        const bool switchedOn = main_.dm()
                                    .connection()
                                    .scalar(QStringLiteral("select isuse from services where sername=:name"),
                                            {{QStringLiteral("name"), QStringLiteral("微信日结")}})
                                    .toInt() == -1;
        // A missing shop id or a switched-off service gives the same generic failure box, and
        // nothing is sent.
        if (shopId.isEmpty() || !switchedOn) {
            failed();
            return;
        }
        // returnsOn reads the database too, so it sits inside the try. The body is built here, so
        // the worker does no database work.
        body = dayReportBody(shown_, shopId, main_.names().shopname, main_.session().CashierName,
                             query_.returnsOn(shown_.day));
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
        return;
    }
    // Stays disabled until the answer callback runs, so the report cannot be sent twice at once.
    sBitBtn3->setEnabled(false);
    runOffThread(
        this,
        [calls = calls_, body] {
            // Asked again now: the till may have gone offline since it started.
            return calls->checkOnline() ? calls->HttpPost(QStringLiteral("/wx/msg/day"), body) : QString();
        },
        [this, failed](const QString& answer) {
            sBitBtn3->setEnabled(true);
            // The empty answer given when offline fails answerSucceeded and shows the failure box.
            if (answerSucceeded(answer))
                ShowNotice(QStringLiteral("日结推送成功!"), this);
            else
                failed();
        });
}

} // namespace shop::till
