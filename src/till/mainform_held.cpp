// Holding the sale in progress (F11) and putting a held sale back (F12) in the main window.
#include "db/messages.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/held/guadanform.h"
#include "till/held/heldstore.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/startup/tdm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shop::till {

// HoldSale gathers the basket lines and the total, cashier, card, points, discount-rate and
// sales-person fields into one held sale, and hands it with the current time to a HeldStore kept
// under the program folder. From the keyboard, runAction calls it only with lines in the basket
// and after the cashier has said yes.
void TmainForm::HoldSale() {
    held::HeldSale sale;
    sale.lines = basket().lines();
    sale.sum = totalMoneyEdit->text();
    sale.by = session().CashierName;
    sale.cardId = cardNoEdit->text();
    sale.jifen = addupEdit->text();
    sale.zhekou = disRateEdit->text();
    sale.ismember = ismember;
    sale.salesId = sales_id;
    sale.salesNo = salesEdit->text();

    held::HeldStore store(AppPath());
    const held::HoldResult outcome = store.hold(sale, Clock::now());
    // A notice from the store is shown before the outcome is checked, so it appears whether or not
    // the hold worked.
    if (!outcome.notice.isEmpty())
        ShowWarning(outcome.notice, this);
    if (!outcome.ok) {
        // Nothing is held: the sale stays on the screen.
        ShowError(outcome.error, this);
        return;
    }
    // The store gives the held sale its serial, and the receipt-serial label shows it before the
    // sale is cleared.
    OrderSerial = outcome.serial;
    liushuiLbl->setText(QStringLiteral("小票流水号：") + OrderSerial);

    ResetSale();
    status1->clear();
    barcodeinputEdit->setFocus();
}

// Only opens the held-sale window modally; this method changes nothing in the sale itself.
void TmainForm::RecallSale() {
    TguadanForm window(*this);
    ui::execModal(window);
}

void TmainForm::qudan(const held::HeldEntry& entry, const std::vector<BasketLine>& lines) {
    // Whatever was on the screen goes, a member attached to it included.
    ResetSale();

    showText(cardNoEdit, entry.cardId);
    ismember = entry.ismember;
    // The card number is shown whatever it is, but card_id is kept only for a member sale.
    card_id = entry.ismember ? entry.cardId.trimmed() : QString();
    showText(addupEdit, entry.jifen);
    // The points text becomes a number and is cut to a whole number, so "12.7" gives 12.
    jifen = int(readNumber(entry.jifen));
    showText(disRateEdit, entry.zhekou);
    bool salesOk = false;
    // The held sales id is text; anything that is not a number gives -1, the same "no sales
    // person" value that resetSaleDisplay uses.
    sales_id = entry.salesId.toInt(&salesOk);
    if (!salesOk)
        sales_id = -1;
    showText(salesEdit, entry.salesNo);
    // Only a positive id looks up a name, so 0 or -1 leaves the sales labels as ResetSale left
    // them.
    if (sales_id > 0) {
        showingEngineErrors([&] {
            sales_name = dm_.connection()
                             .scalar(QStringLiteral("select sales_name from sales where sales_id=:id"),
                                     {{QStringLiteral("id"), sales_id}})
                             .toString();
        });
        status3->setText(QStringLiteral("销售:") + sales_name);
        // An id that is no longer in the sales table gives an empty name, which the label shows as
        // N/A.
        salesLbl->setText(sales_name.isEmpty() ? QStringLiteral("N/A") : sales_name);
    }

    // The lines go in after the fields, and Settle is enabled only when at least one line came
    // back.
    basket().setLines(lines);
    goodscountLbl->setText(GoodsCount());
    printBtn->setEnabled(!basket().isEmpty());
}

} // namespace shop::till
