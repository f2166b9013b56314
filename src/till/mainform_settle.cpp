// Taking payment and settling the sale in the main window: the cash, card and other payment
// fields, the change, recording the order, the receipt, and the screen's reset.
#include "db/messages.h"
#include "db/moneytext.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "till/basket/limits.h"
#include "till/hardware/poledisplay.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/receipt/receiptfile.h"
#include "till/receipt/receiptprinter.h"
#include "till/settle/latestbackupworker.h"
#include "till/settle/orderrecorder.h"
#include "till/settle/payment.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>

#include <malloc.h>

namespace shop::till {

namespace {

double fieldMoney(const QLineEdit* field) {
    return db::MoneyValue(field->text());
}

// Money fields take digits and one decimal point; anything else is refused as it is typed.
void acceptMoneyOnly(QLineEdit* field) {
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]{0,2}$")), field));
}

} // namespace

void TmainForm::connectPaymentFields() {
    for (QLineEdit* field : {receivemoneyEdit, kafuEdit, yinlianEdit})
        acceptMoneyOnly(field);
    // Enter in the payment fields and on "结算打印" is handled with the window's keys
    // (paymentFieldKey), so that it is handled once.
    connect(kafuEdit, &QLineEdit::editingFinished, this, &TmainForm::kafuEditExit);
    // However the change came to be shown (the recount, a discount, ComputeChange): a negative
    // change means the cash handed over no longer covers the sale, and both fields are emptied.
    connect(changeMoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (db::MoneyValue(text) < 0)
            showChange(text);
    });
}

TmainForm::FieldKey TmainForm::paymentFieldKey(QWidget* widget, QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (widget == printBtn && enter) {
        if (printBtn->isEnabled())
            runAction(KeyAction::Settle);
        return FieldKey::Done;
    }
    if (widget == receivemoneyEdit && enter) {
        receivemoneyEditEnter();
        return FieldKey::Done;
    }
    if (widget == kafuEdit && enter) {
        kafuEditEnter();
        return FieldKey::Done;
    }
    if (widget == kafuEdit && key == Qt::Key_Right) {
        kafuEditRight();
        return FieldKey::Done;
    }
    if (widget == yinlianEdit && enter) {
        yinlianEditEnter();
        return FieldKey::Done;
    }
    if (widget == yinlianEdit && key == Qt::Key_Left && kafuEdit->isEnabled()) {
        kafuEdit->setFocus();
        return FieldKey::Done;
    }
    return FieldKey::Map;
}

void TmainForm::paymentFieldEvent(QObject* watched, QEvent* event) {
    if (watched != yinlianEdit)
        return;
    if (event->type() == QEvent::FocusIn) {
        // Coming back from a message box or a menu is not entering the field: what was typed stays.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        yinlianEditEntered();
        // A click into the field puts the cursor where it was clicked after the field has
        // taken the focus: the amount offered is selected again once the button is let go.
        selectOtherOnRelease_ = reason == Qt::MouseFocusReason;
    } else if (event->type() == QEvent::MouseButtonRelease && selectOtherOnRelease_) {
        selectOtherOnRelease_ = false;
        yinlianEdit->selectAll();
    }
}

bool TmainForm::paymentFieldHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus == receivemoneyEdit || focus == kafuEdit || focus == yinlianEdit;
}

void TmainForm::emptyField(QLineEdit* field) {
    // setText, not clear(): clear() is an edit the field keeps in its undo history, which
    // would grow with every sale.
    field->setText(QString());
}

void TmainForm::showChange(const QString& text) {
    if (db::MoneyValue(text) < 0) {
        emptyField(receivemoneyEdit);
        emptyField(changeMoneyEdit);
        return;
    }
    showText(changeMoneyEdit, text);
}

void TmainForm::refusePayment(QLineEdit* field, const QString& message) {
    // Emptied before the message is up: the field losing the focus to the message box must not
    // find the refused amount again.
    emptyField(field);
    ShowNotice(message, this);
    field->setFocus();
}

bool TmainForm::ComputeChange() {
    PaymentFields fields;
    fields.payable = fieldMoney(realmoneyEdit);
    fields.cashText = receivemoneyEdit->text().trimmed();
    fields.card = fieldMoney(kafuEdit);
    fields.other = fieldMoney(yinlianEdit);
    const ChangeResult result = till::ComputeChange(fields, basket().size());
    switch (result.verdict) {
    case ChangeResult::Verdict::NothingToSettle:
        emptyField(receivemoneyEdit);
        barcodeinputEdit->setFocus();
        return false;
    case ChangeResult::Verdict::OutOfRange:
        refusePayment(result.field == ChangeResult::Field::Card    ? kafuEdit
                      : result.field == ChangeResult::Field::Other ? yinlianEdit
                                                                   : receivemoneyEdit,
                      result.message);
        SaleStage = 2;
        return false;
    case ChangeResult::Verdict::Short:
        ShowNotice(result.message, this);
        emptyField(receivemoneyEdit);
        receivemoneyEdit->setFocus();
        SaleStage = 2;
        if (changeMoneyEdit->text() != QStringLiteral("0"))
            emptyField(changeMoneyEdit);
        return false;
    case ChangeResult::Verdict::Settles:
        if (toCents(result.other) != toCents(fields.other))
            yinlianEdit->setText(money2(result.other));
        if (toCents(result.card) != toCents(fields.card))
            kafuEdit->setText(money2(result.card));
        showChange(result.changeText);
        SaleStage = 3;
        if (printBtn->isEnabled())
            printBtn->setFocus();
        return true;
    }
    return false;
}

void TmainForm::receivemoneyEditEnter() {
    if (fieldMoney(receivemoneyEdit) != 0) {
        if (!ComputeChange() && !paymentFieldHasFocus())
            receivemoneyEdit->setFocus();
        return;
    }
    const ZeroCashEnter zero =
        zeroCashEnter(fieldMoney(realmoneyEdit), ismember, kayuE, kafuEdit->isEnabled(), yinlianEdit->isEnabled());
    if (zero.card)
        kafuEdit->setText(money2(*zero.card));
    if (zero.other)
        yinlianEdit->setText(money2(*zero.other));
    if (zero.focus == ZeroCashEnter::Focus::CardField)
        kafuEdit->setFocus();
    else if (zero.focus == ZeroCashEnter::Focus::OtherField)
        yinlianEdit->setFocus();
    ComputeChange();
}

void TmainForm::kafuEditEnter() {
    if (fieldMoney(kafuEdit) == 0) {
        if (yinlianEdit->isEnabled())
            yinlianEdit->setFocus();
        return;
    }
    if (!kafuEditExit())
        return;
    if (!ComputeChange() && !paymentFieldHasFocus())
        receivemoneyEdit->setFocus();
}

void TmainForm::kafuEditRight() {
    if (!kafuEditExit())
        return;
    yinlianEdit->setText(money2(otherPaymentForRest(fieldMoney(realmoneyEdit), fieldMoney(kafuEdit))));
    if (printBtn->isEnabled())
        printBtn->setFocus();
}

bool TmainForm::kafuEditExit() {
    const double card = fieldMoney(kafuEdit);
    if (!moneyInRange(card)) {
        refusePayment(kafuEdit, amountOutOfRangeMessage());
        return false;
    }
    const double room =
        cardPaymentRoom(fieldMoney(realmoneyEdit), fieldMoney(receivemoneyEdit), fieldMoney(yinlianEdit));
    const CardPaymentCheck check = checkCardPayment(card, kayuE, room);
    if (!check.status.isEmpty()) {
        kafuEdit->setText(money2(check.card));
        status2->setText(check.status);
    }
    return true;
}

void TmainForm::yinlianEditEntered() {
    yinlianEdit->setText(
        money2(otherPaymentOnEnter(fieldMoney(realmoneyEdit), fieldMoney(receivemoneyEdit), fieldMoney(kafuEdit))));
    // The amount offered is selected: typing replaces it, Enter takes it.
    yinlianEdit->selectAll();
    Label14->setText(chooseOtherMeans());
}

void TmainForm::yinlianEditEnter() {
    if (!moneyInRange(fieldMoney(yinlianEdit))) {
        refusePayment(yinlianEdit, amountOutOfRangeMessage());
        return;
    }
    // The other payment ends here: Enter again on "结算打印" settles.
    if (printBtn->isEnabled())
        printBtn->setFocus();
    status1->setText(currentMeansText(Label14->text()));
}

bool TmainForm::printBtnClick() {
    // A sale is settled once: a second press while it is being settled (a key pressed while a
    // message is up) does nothing.
    if (settling_)
        return false;
    settling_ = true;
    const bool settled = settleSale();
    settling_ = false;
    return settled;
}

bool TmainForm::settleSale() {
    // 1. The payments must cover the sale.
    if (!ComputeChange()) {
        receivemoneyEdit->setFocus();
        return false;
    }
    // 2. A WeChat payment is charged before anything is written.
    if (!chargeOtherMeans())
        return false;

    // 3. One press settles once: the button stays off until the receipt is done.
    printBtn->setEnabled(false);

    Sale sale;
    sale.lines = basket().lines();
    sale.cardText = cardNoEdit->text();
    if (ismember)
        sale.member = SaleMember{card_id, db::MoneyValue(disRateEdit->text()), isbirthday};
    sale.payable = fieldMoney(realmoneyEdit);
    sale.card = fieldMoney(kafuEdit);
    sale.other = fieldMoney(yinlianEdit);
    sale.meansLabel = Label14->text();
    sale.cashier = session().CashierName;
    sale.salesId = sales_id;
    sale.cika = cika;

    // 4.-9. The order, its lines, the member and the sales person in one transaction, with
    // `send` 0; the upload to the cloud follows the commit.
    if (!recorder_)
        recorder_ = std::make_unique<OrderRecorder>(dm().connection(), rules());
    PreparedOrder written;
    const RecordResult recorded =
        recorder_->settle(sale, [this](const PreparedOrder& order) { return orderBeingRecorded(order); }, &written);
    if (!recorded.ok) {
        orderNotRecorded(recorded.orderId);
        printBtn->setEnabled(true);
        ShowError(recorded.message, this);
        return false;
    }
    // 5., 10. The upload and the member's QR code.
    afterOrderCommitted(written);
    OrderSerial = recorded.orderId;
    liushuiLbl->setText(QStringLiteral("小票流水号：") + OrderSerial);
    jf_addup = written.points;

    // 11. The receipt.
    ReceiptValues values;
    values.title = names().receiptTitle;
    values.welcome = names().receiptWelcome;
    values.cashier = session().CashierName;
    values.orderId = OrderSerial;
    values.time = Clock::now();
    values.totalMoney = fieldMoney(totalMoneyEdit);
    values.payable = sale.payable;
    values.card = sale.card;
    values.other = written.split.yinlian;
    values.cashGiven = fieldMoney(receivemoneyEdit);
    values.change = fieldMoney(changeMoneyEdit);
    values.salesName = sales_id > 0 ? sales_name : QString();
    values.cardText = sale.cardText;
    values.memberType = ismember ? mtype : QString();
    values.points = written.points;
    values.memberPoints = ismember ? jifen : 0;
    values.balance = ismember ? kayuE : 0;
    values.extraText = fujiastr;
    values.lines = sale.lines;
    const ReceiptLayout layout{settings().bigtitle, settings().bianju};
    const bool rendered =
        RenderReceipt(ReceiptTemplate(receiptTemplateText), values, layout, receiptFilePath(AppPath()));
    printBtn->setEnabled(true);
    lastPrintMessage.clear();
    if (!rendered) {
        lastPrintMessage = QStringLiteral("小票文件无法写入，本单已保存但没有打印小票");
    } else if (!settings().dayin) {
        ReceiptPrinter printer(settings(), AppPath());
        applyReceiptQr(printer);
        const PrintOutcome printed = printer.printSale();
        if (printed.result == PrintOutcome::Result::Failed)
            lastPrintMessage = printed.message;
    }

    // 12. The member's and the shop's notices and the SMS, in the background.
    sendSaleNotices(written);

    // 13. The next customer.
    ResetSale();
    status1->setText(lastPrintMessage.isEmpty() ? QStringLiteral("处理完毕，等待下一位顾客") : lastPrintMessage);
    cardNoEdit->setFocus();

    // 14. Now and then the latest copy of the database (in the background), and the memory the
    // sale needed.
    latestBackup().afterSale();
    malloc_trim(0);
    return true;
}

LatestBackupWorker& TmainForm::latestBackup() {
    if (!latestBackup_) {
        latestBackup_ = std::make_unique<LatestBackupWorker>(dm().connection().path());
        // A copy that failed says so until the next message; the next draw tries again.
        connect(
            latestBackup_.get(), &LatestBackupWorker::copyFinished, this,
            [this](bool ok, const QString& error) {
                if (!ok)
                    status1->setText(QStringLiteral("备份出错，请检查数据库！") +
                                     (error.isEmpty() ? QString() : QStringLiteral("（%1）").arg(error)));
            },
            Qt::QueuedConnection);
    }
    return *latestBackup_;
}

void TmainForm::ResetSale() {
    emptyField(barcodeinputEdit);
    basket().clear();
    basket().setMemberHeadings(false);
    totalMoneyLbl->setText(QStringLiteral("共:￥0.00"));
    totalMoneyEdit->setText(QStringLiteral("0.00"));
    realmoneyEdit->setText(QStringLiteral("0.00"));
    goodscountLbl->setText(QStringLiteral("0"));
    Label14->clear();
    emptyField(receivemoneyEdit);
    emptyField(kafuEdit);
    emptyField(yinlianEdit);
    emptyField(changeMoneyEdit);
    emptyField(cardNoEdit);
    addupEdit->clear();
    disRateEdit->clear();
    yuEEdit->clear();
    mnameEdit->clear();
    cardtypeEdit->clear();
    mtypeEdit->clear();
    emptyField(salesEdit);
    printBtn->setEnabled(false);
    SaleStage = 1;
    jifen = 0;
    nodismoney = 0;
    jf_addup = 0;
    kayuE = 0;
    mtype.clear();
    card_id.clear();
    mem_tel.clear();
    ismember = false;
    isbirthday = false;
    kafuEdit->setEnabled(false);
    sales_id = -1;
    sales_name.clear();
    status3->setText(QStringLiteral("销售:"));
    salesLbl->setText(QStringLiteral("N/A"));
    cika = false;
    poleDisplay_->showReset();
}

void TmainForm::printPreBtnClick() {
    ReceiptPrinter printer(settings(), AppPath());
    applyReceiptQr(printer, true);
    QString notice;
    printer.printLast(&notice);
    ShowNotice(notice, this);
}

} // namespace shop::till
