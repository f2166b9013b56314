/*
 * Runs the member top-up dialog. A card number is looked up on Return, or when focus leaves the
 * box with new text. A found card enables the recharge group, shows the name and totals, and loads
 * its recharge history into a read-only grid. The recharge button parses the amount, calls
 * `rechargeCard`, redraws the totals and history from the returned values, and emits `recharged`.
 * `lookedUp_` holds the card text of the last look-up, so leaving the box does not repeat it.
 */
#include "console/members/rechargeform.h"

#include "console/grid/datagrid.h"
#include "console/grid/displayformat.h"
#include "console/members/entryfields.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {

QString yuan(double value) {
    return formatNumber(value, QStringLiteral("0.00"));
}

} // namespace

TrechargeForm::TrechargeForm(db::Connection& connection, QString seller, QWidget* parent)
    : QDialog(parent), connection_(connection), seller_(std::move(seller)) {
    setWindowTitle(QStringLiteral("会员充值"));
    cardEdit = new QLineEdit(this);
    cardEdit->setMaxLength(20);
    infoLbl = new QLabel(this);
    infoLbl->setMinimumWidth(420);
    rechargeBox = new QGroupBox(QStringLiteral("充值操作"), this);
    amountEdit = new QLineEdit(rechargeBox);
    digitsOnly(amountEdit, 16, true);
    remarkEdit = new QLineEdit(rechargeBox);
    remarkEdit->setMaxLength(100);
    rechargeBtn = new QPushButton(QStringLiteral("充值"), rechargeBox);
    // The recharge group stays disabled until a look-up finds a card, and again whenever one finds
    // none.
    rechargeBox->setEnabled(false);
    history_ = std::make_unique<Dataset>(connection_, QStringLiteral("rechargeQuery"));
    // The query is bound to an empty card so the dataset has its statement before any card is
    // known. It is opened only in `showTotals`.
    history_->setQuery(rechargeHistorySql(), {{QStringLiteral("c"), QString()}});
    historyGrid =
        new DataGrid(*history_,
                     {GridColumn{QStringLiteral("充值金额"), QStringLiteral("充值金额"), 90, QStringLiteral("￥#0.00")},
                      GridColumn{QStringLiteral("经手人"), QStringLiteral("经手人"), 80},
                      GridColumn{QStringLiteral("日期"), QStringLiteral("日期"), 100},
                      GridColumn{QStringLiteral("备注"), QStringLiteral("备注"), 160}},
                     this);
    historyGrid->setReadOnly(true);
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    for (QPushButton* b : {rechargeBtn, okBtn})
        b->setAutoDefault(false);

    auto* box = new QFormLayout(rechargeBox);
    box->addRow(QStringLiteral("本次充值："), amountEdit);
    box->addRow(QStringLiteral("备注："), remarkEdit);
    box->addRow(QString(), rechargeBtn);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("会员卡号："), cardEdit);
    top->addRow(infoLbl);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(rechargeBox);
    layout->addWidget(new QLabel(QStringLiteral("充值记录："), this));
    layout->addWidget(historyGrid, 1);
    layout->addLayout(bottom);
    resize(560, 480);

    // The filter gives Return its meaning in each box and triggers the look-up on focus-out.
    cardEdit->installEventFilter(this);
    amountEdit->installEventFilter(this);
    remarkEdit->installEventFilter(this);
    connect(rechargeBtn, &QPushButton::clicked, this, &TrechargeForm::rechargeBtnClick);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TrechargeForm::~TrechargeForm() = default;

bool TrechargeForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cardEdit) {
                lookUp();
            } else if (watched == amountEdit) {
                remarkEdit->setFocus();
            } else if (watched == remarkEdit) {
                rechargeBtn->setFocus();
            }
            // Return is consumed in all three boxes, so it never reaches the dialog. In order, it
            // steps from the card box (look-up) to the amount, then the remark, then the recharge
            // button.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == cardEdit) {
        // Leaving the box looks up what was typed since the last look-up.
        if (cardEdit->text() != lookedUp_ && !cardEdit->text().trimmed().isEmpty())
            lookUp();
    }
    return QDialog::eventFilter(watched, event);
}

// Lets a caller preset a card number and look it up at once.
void TrechargeForm::showCard(const QString& cardId) {
    cardEdit->setText(cardId);
    lookUp();
}

// With no card, the label, the recharge group and the history are all cleared, so nothing from a
// previous card stays on screen. The footer is refreshed after the dataset is closed.
void TrechargeForm::showTotals(const std::optional<CardTotals>& card) {
    if (!card) {
        infoLbl->clear();
        rechargeBox->setEnabled(false);
        history_->close();
        historyGrid->refreshFooter();
        return;
    }
    infoLbl->setText(QStringLiteral("姓名：") + card->name + QStringLiteral("  累计充值：￥") +
                     yuan(card->totalrecharge) + QStringLiteral("  余额：￥") + yuan(card->balance));
    rechargeBox->setEnabled(true);
    // The history is keyed by the stored card id from the result, not by the typed text.
    history_->setQuery(rechargeHistorySql(), {{QStringLiteral("c"), card->cardId}});
    history_->open();
}

bool TrechargeForm::lookUp() {
    // The text is recorded before the query. After a failed or erroneous look-up, leaving the box
    // unchanged does not repeat it or its message.
    lookedUp_ = cardEdit->text();
    std::optional<CardTotals> card;
    try {
        card = lookUpCard(connection_, cardEdit->text().trimmed());
        showTotals(card);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return false;
    }
    // When the card is not found, focus stays in the card box and the function returns false.
    if (!card) {
        ShowNotice(QStringLiteral("未找到此会员卡"), this);
        return false;
    }
    amountEdit->setFocus();
    return true;
}

void TrechargeForm::rechargeBtnClick() {
    const QString card = cardEdit->text().trimmed();
    if (card.isEmpty())
        return;
    const auto amount = parseRechargeAmount(amountEdit->text());
    if (!amount) {
        ShowNotice(QStringLiteral("数额填写不正确，请返回"), this);
        amountEdit->setFocus();
        return;
    }
    std::optional<CardTotals> after;
    try {
        // The transaction has ended before any box is shown.
        after = rechargeCard(connection_, card, *amount, seller_, Clock::today(), remarkEdit->text());
        showTotals(after);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        amountEdit->setFocus();
        return;
    }
    if (!after) {
        ShowNotice(QStringLiteral("未找到此会员卡"), this);
        return;
    }
    // The amount shown comes from the exact units: 125000 is divided by 10000, giving 12.50. The
    // balance is the value read back inside the transaction.
    ShowNotice(QStringLiteral("本次充值：￥") + yuan(double(*amount) / 10000.0) + QStringLiteral("\n\r卡余额为：￥") +
                   yuan(after->balance),
               this);
    // Only the amount is cleared; the remark stays for a further top-up.
    amountEdit->clear();
    okBtn->setFocus();
    // The signal is emitted only after a committed recharge on a card that was found.
    emit recharged();
}

} // namespace shop::console
