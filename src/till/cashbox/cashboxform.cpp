/*
 * Runs the cash box dialog: a four-row table of the day's float, cash taken in, cash paid out and
 * balance. Two panels take turns over the table, one to set the float and one to add a pay-out.
 * Each save checks the typed amount, refreshes so the figures are today's and current, writes
 * through CashBox, then refreshes again to show the result. figures_ holds the latest refresh,
 * which the pay-out check reads, and every database call goes through guarded, so a database error
 * becomes a message and stops the step.
 */
#include "till/cashbox/cashboxform.h"

#include "db/messages.h"
#include "platform/clock.h"
#include "platform/uiseam.h"
#include "till/dialogs/fieldkeys.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace shop::till {

namespace {

// Row height of the table; the side buttons are placed by it so they line up with the float row
// and the paid-out row.
constexpr int kRowHeight = 30;

QString badAmountMessage() {
    return QStringLiteral("请输入正确的金额（最多9999999.99元）。");
}

QLineEdit* moneyField(QWidget* parent, const QString& name, bool readOnly) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(readOnly);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits, one point and a minus sign: a correction may be negative.
    keepCharacters(field, QStringLiteral("0123456789.-"), 11);
    return field;
}

} // namespace

TcashboxForm::TcashboxForm(db::Connection& connection, QWidget* parent) : QDialog(parent), cashBox_(connection) {
    setObjectName(QStringLiteral("TcashboxForm"));
    setWindowTitle(QStringLiteral("钱箱管理"));

    // Four rows of caption and value; the values show "0.00" until the first refresh.
    ListView = new QTableWidget(4, 2, this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->horizontalHeader()->hide();
    ListView->verticalHeader()->hide();
    ListView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ListView->setColumnWidth(0, 100);
    ListView->horizontalHeader()->setStretchLastSection(true);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionMode(QAbstractItemView::NoSelection);
    ListView->setFocusPolicy(Qt::NoFocus);
    ListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const char16_t* captions[] = {u"初始金额", u"现金收入", u"结账金额", u"结余金额"};
    for (int row = 0; row < 4; ++row) {
        ListView->setItem(row, 0, new QTableWidgetItem(QString::fromUtf16(captions[row])));
        auto* value = new QTableWidgetItem(QStringLiteral("0.00"));
        value->setTextAlignment(Qt::AlignCenter);
        ListView->setItem(row, 1, value);
    }
    // Exactly four rows high inside the frame.
    ListView->setGeometry(10, 10, 300, 4 * kRowHeight + 2 * ListView->frameWidth());

    floatBtn = new QPushButton(QStringLiteral("设置"), this);
    floatBtn->setObjectName(QStringLiteral("floatBtn"));
    floatBtn->setGeometry(318, 10 + ListView->frameWidth(), 84, kRowHeight - 2);
    payOutBtn = new QPushButton(QStringLiteral("结账"), this);
    payOutBtn->setObjectName(QStringLiteral("payOutBtn"));
    // Two rows below floatBtn, beside the paid-out row.
    payOutBtn->setGeometry(318, 10 + ListView->frameWidth() + 2 * kRowHeight, 84, kRowHeight - 2);
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setGeometry(318, 186, 84, 30);

    // The two panels take the same place over the list.
    auto panel = [this](const QString& name) {
        auto* frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        frame->setGeometry(119, 40, 192, 132);
        frame->hide();
        return frame;
    };
    floatPanel = panel(QStringLiteral("floatPanel"));
    auto* yesterdayLbl = new QLabel(QStringLiteral("昨日结余："), floatPanel);
    yesterdayLbl->setGeometry(8, 10, 80, 26);
    yesterdayEdit = moneyField(floatPanel, QStringLiteral("yesterdayEdit"), true);
    yesterdayEdit->setGeometry(88, 10, 98, 26);
    copyBtn = new QPushButton(QStringLiteral("取昨日结余"), floatPanel);
    copyBtn->setObjectName(QStringLiteral("copyBtn"));
    copyBtn->setToolTip(QStringLiteral("昨日结余作为今天初始金额"));
    copyBtn->setGeometry(8, 92, 112, 30);
    auto* todayLbl = new QLabel(QStringLiteral("今天初始："), floatPanel);
    todayLbl->setGeometry(8, 48, 80, 26);
    todayEdit = moneyField(floatPanel, QStringLiteral("todayEdit"), false);
    todayEdit->setGeometry(88, 48, 98, 26);
    save2Btn = new QPushButton(QStringLiteral("保存"), floatPanel);
    save2Btn->setObjectName(QStringLiteral("save2Btn"));
    save2Btn->setGeometry(124, 92, 62, 30);

    payOutPanel = panel(QStringLiteral("payOutPanel"));
    auto* oldLbl = new QLabel(QStringLiteral("已结账："), payOutPanel);
    oldLbl->setGeometry(8, 10, 80, 26);
    oleEdit = moneyField(payOutPanel, QStringLiteral("oleEdit"), true);
    oleEdit->setGeometry(88, 10, 98, 26);
    auto* newLbl = new QLabel(QStringLiteral("新增结账："), payOutPanel);
    newLbl->setGeometry(8, 48, 80, 26);
    newEdit = moneyField(payOutPanel, QStringLiteral("newEdit"), false);
    newEdit->setGeometry(88, 48, 98, 26);
    saveBtn = new QPushButton(QStringLiteral("保存"), payOutPanel);
    saveBtn->setObjectName(QStringLiteral("saveBtn"));
    saveBtn->setGeometry(106, 92, 80, 30);

    // No button is auto-default, so Enter in an edit does not press one; the two editable fields
    // handle Enter themselves through onEnter.
    for (QPushButton* button : {floatBtn, payOutBtn, okBtn, copyBtn, save2Btn, saveBtn})
        button->setAutoDefault(false);

    connect(floatBtn, &QPushButton::clicked, this, &TcashboxForm::toggleFloatPanel);
    connect(payOutBtn, &QPushButton::clicked, this, &TcashboxForm::togglePayOutPanel);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Copying only fills the edit; nothing is saved until 保存 or Enter.
    connect(copyBtn, &QPushButton::clicked, this, [this] {
        todayEdit->setText(yesterdayEdit->text());
        todayEdit->setFocus();
        todayEdit->selectAll();
    });
    connect(save2Btn, &QPushButton::clicked, this, &TcashboxForm::save2BtnClick);
    connect(saveBtn, &QPushButton::clicked, this, &TcashboxForm::saveBtnClick);
    onEnter(todayEdit, [this] { save2BtnClick(); });
    onEnter(newEdit, [this] { saveBtnClick(); });

    setFixedSize(412, 230);
}

// Returns false after showing the message of a db::DbError; other exceptions are not caught.
bool TcashboxForm::guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return false;
    }
}

void TcashboxForm::run() {
    if (parentWidget())
        centreOn(*this, *parentWidget());
    // The first refresh also makes today's cashbox row when it is missing.
    refresh();
    okBtn->setFocus();
    ui::execModal(*this);
}

void TcashboxForm::showValue(int row, double value) {
    ListView->item(row, 1)->setText(cashBoxMoney(value));
}

bool TcashboxForm::refresh() {
    return guarded([this] {
        // figures_ is replaced only when the read succeeds; saveBtnClick compares against it.
        figures_ = cashBox_.refresh(Clock::today());
        showValue(0, figures_.chushi);
        showValue(1, figures_.cashIn());
        showValue(2, figures_.jiezhang);
        showValue(3, figures_.balance());
    });
}

void TcashboxForm::toggleFloatPanel() {
    // Opening one panel always hides the other, so at most one lies over the table.
    payOutPanel->hide();
    if (floatPanel->isVisible()) {
        floatPanel->hide();
        return;
    }
    double yesterday = 0;
    // Each opening works out yesterday's balance again and writes it into yesterday's jieyu; on a
    // database error the panel stays closed.
    if (!guarded([&] { yesterday = cashBox_.yesterdayBalance(Clock::today()); }))
        return;
    yesterdayEdit->setText(cashBoxMoney(yesterday));
    // The float edit starts from the float the table shows.
    todayEdit->setText(ListView->item(0, 1)->text());
    floatPanel->show();
    floatPanel->raise();
    todayEdit->setFocus();
    todayEdit->selectAll();
}

void TcashboxForm::togglePayOutPanel() {
    floatPanel->hide();
    if (payOutPanel->isVisible()) {
        payOutPanel->hide();
        return;
    }
    // The amount already paid comes from the table; the new amount starts empty each time.
    oleEdit->setText(ListView->item(2, 1)->text());
    newEdit->clear();
    payOutPanel->show();
    payOutPanel->raise();
    newEdit->setFocus();
}

void TcashboxForm::save2BtnClick() {
    const std::optional<double> amount = cashBoxAmount(todayEdit->text());
    // An empty, non-numeric or out-of-range text (beyond 9999999.99 either way) gets a notice, and
    // the text is selected for retyping.
    if (!amount) {
        ShowNotice(badAmountMessage(), this);
        todayEdit->setFocus();
        todayEdit->selectAll();
        return;
    }
    // The row of the day as it is now (after midnight, the new day's).
    if (!refresh() || !guarded([&] { cashBox_.setFloat(Clock::today(), *amount); }))
        return;
    // The panel is hidden only after the write succeeded; a failed write leaves it open with the
    // typed text.
    floatPanel->hide();
    // The second refresh shows the new float and balance.
    refresh();
    okBtn->setFocus();
}

void TcashboxForm::saveBtnClick() {
    const std::optional<double> amount = cashBoxAmount(newEdit->text());
    if (!amount) {
        ShowNotice(badAmountMessage(), this);
        newEdit->setFocus();
        newEdit->selectAll();
        return;
    }
    // The balance of the moment, not of when the window opened (after midnight, the new day's).
    if (!refresh())
        return;
    // A balance of 50.00 and a pay-out of 80 compare 8000 with 5000 cents, so the cashier is asked
    // first; declining writes nothing and returns to the field.
    if (payOutExceedsBalance(*amount, figures_.balance()) &&
        !ui::seam().message(this, ui::MessageKind::Question, QStringLiteral("询问"),
                            QStringLiteral("钱箱里结余金额小于此次结账金额，确认要进行结账操作吗？"))) {
        newEdit->setFocus();
        return;
    }
    if (!guarded([&] { cashBox_.payOut(Clock::today(), *amount); }))
        return;
    // As with the float, the panel closes only after a successful write.
    payOutPanel->hide();
    refresh();
    okBtn->setFocus();
}

} // namespace shop::till
