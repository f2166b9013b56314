/*
 * Lets the cashier retype the quantity of one basket line. The label shows the line's name, unit
 * price and current quantity. The button or Enter passes the typed text to changeQuantity, which
 * judges it against that line. The outcome decides the next step: blank text is ignored, bad text
 * clears the field and shows a notice, zero deletes the line, and any other valid number replaces
 * the line and recounts. Only the last two close the dialog.
 */
#include "till/dialogs/goodsnumform.h"

#include "db/messages.h"
#include "till/dialogs/fieldkeys.h"
#include "till/dialogs/linequantity.h"
#include "till/mainform.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shop::till {

// `row` is kept as an index into the main window's basket rather than as the line itself, so
// okBtnClick reads the line afresh and checks the index first.
TgoodsNumForm::TgoodsNumForm(TmainForm& main, int row) : QDialog(&main), main_(main), row_(row) {
    setObjectName(QStringLiteral("TgoodsNumForm"));
    setWindowTitle(QStringLiteral("商品数量"));

    const BasketLine& line = main.basket().line(row);
    goodsinfoLbl = new QLabel(this);
    goodsinfoLbl->setObjectName(QStringLiteral("goodsinfoLbl"));
    goodsinfoLbl->setText(QStringLiteral("商品：") + line.sub(Sub::Name) + u'\n' + QStringLiteral("单价：") +
                          line.sub(Sub::UnitPrice) + u'\n' + QStringLiteral("数量：") + line.sub(Sub::Quantity));
    goodsinfoLbl->setMinimumWidth(300);
    goodNumEdit = new QLineEdit(this);
    goodNumEdit->setObjectName(QStringLiteral("goodNumEdit"));
    goodNumEdit->setMaxLength(12);
    // The length cap does not make the text a number: changeQuantity still refuses text such as
    // "1.2.3" as Unreadable.
    keepCharacters(goodNumEdit, digitsAndPoint());
    okBtn = new QPushButton(QStringLiteral("确认"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setVerticalSpacing(10);
    grid->addWidget(goodsinfoLbl, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("修改数量为："), this), 1, 0);
    grid->addWidget(goodNumEdit, 1, 1);
    grid->addWidget(okBtn, 1, 2);
    setFixedSize(sizeHint());

    connect(okBtn, &QPushButton::clicked, this, &TgoodsNumForm::okBtnClick);
    onEnter(goodNumEdit, [this] { okBtnClick(); });
    goodNumEdit->setFocus();
}

void TgoodsNumForm::okBtnClick() {
    // If the row is no longer in the basket, nothing happens and the dialog stays open.
    if (row_ < 0 || row_ >= main_.basket().size())
        return;
    const QuantityChange change = changeQuantity(main_.basket().line(row_), goodNumEdit->text());
    switch (change.outcome) {
    // Blank text: the dialog stays open with nothing changed.
    case QuantityChange::Outcome::Nothing:
        return;
    case QuantityChange::Outcome::Unreadable:
    case QuantityChange::Outcome::OutOfRange:
        // The field is emptied so the cashier types afresh. Unreadable text gets a fixed message;
        // out-of-range text gets the one changeQuantity chose, for either the quantity or the
        // amount.
        goodNumEdit->clear();
        ShowNotice(change.outcome == QuantityChange::Outcome::Unreadable ? quantityUnreadableMessage() : change.message,
                   this);
        goodNumEdit->setFocus();
        return;
    case QuantityChange::Outcome::Remove:
        // The line goes as with Delete, which recounts.
        main_.selectRow(row_);
        main_.DeleteLine();
        break;
    case QuantityChange::Outcome::Changed:
        // The line is replaced before the recount so the recount sees the new quantity and amount.
        main_.basket().replace(row_, change.line);
        // The recount shows the piece count, empties the barcode field and puts the focus there.
        main_.GoodsCount();
        break;
    }
    // Reached only after a removal or a change; every other outcome has already returned with the
    // dialog open.
    accept();
}

} // namespace shop::till
