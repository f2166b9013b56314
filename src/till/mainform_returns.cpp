// Returns in the main window: the return window ("退货") and the return lines it hands over.
#include "db/messages.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/held/heldstore.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/returns/refundform.h"
#include "till/returns/returnslookup.h"
#include "till/startup/tdm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shop::till {

void TmainForm::ToolButton5Click() {
    TrefundForm window(*this);
    ui::execModal(window);
}

std::vector<BasketLine> TmainForm::pendingReturnLines(const QString& receipt) {
    std::vector<BasketLine> lines;
    for (const BasketLine& line : basket().lines())
        if (line.srcOrderId == receipt)
            lines.push_back(line);
    for (BasketLine& line : held::HeldStore(AppPath()).returnLinesOf(receipt))
        lines.push_back(std::move(line));
    return lines;
}

void TmainForm::takeReturn(const ReturnTransfer& transfer) {
    for (const BasketLine& line : transfer.lines)
        basket().append(line);

    showText(cardNoEdit, transfer.cardNo);
    if (!transfer.cardNo.isEmpty()) {
        showingEngineErrors([&] {
            // The member as the card stands now: today's points, discount and balance.
            const std::optional<ReturnMember> member = ReturnsLookup(dm_.connection()).member(transfer.cardNo);
            if (!member)
                return;
            ismember = true;
            card_id = member->cardId;
            jifen = int(member->jifen);
            showText(addupEdit, QString::number(jifen));
            mtype = member->mtype;
            showText(mtypeEdit, mtype);
            showText(disRateEdit, member->discount);
            kayuE = member->balance;
            showText(yuEEdit, money2(kayuE));
            if (kayuE > 0)
                kafuEdit->setEnabled(true);
        });
    }

    showText(salesEdit, transfer.salesNo);
    sales_id = transfer.salesId;
    sales_name.clear();
    if (!transfer.salesNo.isEmpty()) {
        showingEngineErrors([&] {
            // The code as it stands in the field names the sales person credited.
            if (const std::optional<SalesPerson> person = salesLookup().find(transfer.salesNo)) {
                sales_id = int(person->salesId);
                sales_name = person->salesName;
            }
        });
    }
    status3->setText(QStringLiteral("销售:") + sales_name);
    salesLbl->setText(sales_name.isEmpty() ? QStringLiteral("N/A") : sales_name);

    // A sale paid partly from the card gets its refund back onto the card.
    if (transfer.kafu > 0)
        kafuEdit->setEnabled(true);
    goodscountLbl->setText(GoodsCount());
    printBtn->setEnabled(true);
}

} // namespace shop::till
