/*
 * The counted-card window shows the card's number, name, visits left and visits used, and takes
 * the number of uses for this sale, keeping it in uses_ once confirmed. The constructor reads the
 * card once and counts the counted-card uses already in the basket. available() subtracts those
 * uses, so every check sees what the card would hold once the basket is settled. timesEditExit
 * runs when the uses field is left and again from okBtnClick, which stores the uses only after
 * that check passes.
 */
#include "till/dialogs/countform.h"

#include "db/messages.h"
#include "till/basket/limits.h"
#include "till/dialogs/fieldkeys.h"
#include "till/mainform.h"
#include "till/startup/tdm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::till {

TcountForm::TcountForm(TmainForm& main, const QString& cardId)
    : QDialog(&main), card_id(cardId), pendingUses_(pendingCountedUses(main.basket().lines())) {
    setObjectName(QStringLiteral("TcountForm"));
    setWindowTitle(QStringLiteral("次卡消费"));

    // On a database error the window still builds with an empty card: count 0, so any valid number
    // of uses comes out as Overdraw.
    try {
        card_ = countedCardInfo(main.dm().ZQuery, card_id);
    } catch (const db::DbError& e) {
        ShowError(e.message(), &main);
    }

    auto* memberBox = new QGroupBox(QStringLiteral("会员信息"), this);
    auto* memberGrid = new QGridLayout(memberBox);
    auto value = [memberBox](const QString& text, const char* name) {
        auto* label = new QLabel(text, memberBox);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(150);
        return label;
    };
    // A card that was found shows its number as stored, which may differ in letter case from what
    // was typed.
    cardLbl = value(card_.found ? card_.cardId : card_id, "cardLbl");
    nameLbl = value(card_.name, "nameLbl");
    countLbl = value(QString::number(card_.count), "countLbl");
    spentLbl = value(QString::number(card_.countSpent), "spentLbl");
    const std::pair<const char16_t*, QLabel*> rows[] = {
        {u"会员卡号:", cardLbl}, {u"会员姓名:", nameLbl}, {u"剩余次数:", countLbl}, {u"消费次数:", spentLbl}};
    int row = 0;
    for (const auto& [caption, label] : rows) {
        memberGrid->addWidget(new QLabel(QString::fromUtf16(caption), memberBox), row, 0);
        memberGrid->addWidget(label, row, 1);
        ++row;
    }

    auto* useBox = new QGroupBox(QStringLiteral("会员消费"), this);
    auto* useRow = new QHBoxLayout(useBox);
    timesEdit = new QLineEdit(QStringLiteral("1"), useBox);
    timesEdit->setObjectName(QStringLiteral("timesEdit"));
    // Nine characters is the most digits checkUses accepts.
    timesEdit->setMaxLength(9);
    keepCharacters(timesEdit, digitsOnly());
    useRow->addWidget(new QLabel(QStringLiteral("本次消费:"), useBox));
    useRow->addWidget(timesEdit, 1);

    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    // Not an auto-default button, so it does not become the dialog's default when it takes focus.
    cancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->addWidget(memberBox);
    root->addWidget(useBox);
    root->addLayout(buttons);
    // The size is fixed only after every widget is in the layout, so the hint covers them all.
    setFixedSize(sizeHint());

    onEnter(timesEdit, [this] { okBtn->setFocus(); });
    onLeave(
        timesEdit, [this] { timesEditExit(); }, cancelBtn);
    connect(okBtn, &QPushButton::clicked, this, &TcountForm::okBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The field starts at "1", selected, so one keystroke replaces it and Enter goes on to the OK
    // button.
    timesEdit->setFocus();
    timesEdit->selectAll();
}

qint64 TcountForm::available() const {
    // Example: count 10 with basket lines holding 3 uses gives 7. Typing 8 is then an Overdraw,
    // and the message says 7 are left.
    return card_.count - pendingUses_;
}

bool TcountForm::timesEditExit() {
    const UsesCheck check = checkUses(timesEdit->text(), available());
    if (check.outcome == UsesCheck::Outcome::Accepted)
        return true;
    // Anything else gets the wrong-input message. That covers Wrong, and Empty when the field
    // holds only spaces.
    const QString message = check.outcome == UsesCheck::Outcome::Overdraw  ? overdrawMessage(available())
                            : check.outcome == UsesCheck::Outcome::TooMany ? usesOutOfRangeMessage()
                                                                           : usesWrongMessage();
    ShowNotice(message, this);
    // Back to the field with its text selected, so the next digit replaces it.
    timesEdit->setFocus();
    timesEdit->selectAll();
    return false;
}

void TcountForm::okBtnClick() {
    // An empty field does nothing and the window stays open.
    if (timesEdit->text().isEmpty())
        return;
    if (!timesEditExit())
        return;
    // Checked again only to read the uses; the same text and balance give the same Accepted
    // result.
    uses_ = checkUses(timesEdit->text(), available()).uses;
    accept();
}

} // namespace shop::till
