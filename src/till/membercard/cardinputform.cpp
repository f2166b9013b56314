/*
 * Runs the member card dialog. queryMember looks the typed text up through MemberLookup and then
 * shows the one member found, offers several in the picker grid, or offers to enter a new member
 * through TmemberaddForm. showMember fills the info table from cardInfo, enables the buttons,
 * copies the member into the public fields and member_, and sets query; clearInfo resets query,
 * the card number, the shown values and the buttons. Every action checks query first. okBtn and
 * payBtn close the dialog with choice_ set for the main window to read.
 */
#include "till/membercard/cardinputform.h"

#include "db/messages.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "platform/uiseam.h"
#include "till/dialogs/fieldkeys.h"
#include "till/dialogs/windowkeys.h"
#include "till/mainform.h"
#include "till/membercard/memberaddform.h"
#include "till/pickergrid.h"
#include "till/receipt/receiptprinter.h"
#include "till/startup/tdm.h"

#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// Buttons do not become the default, so Enter is left to the field handlers instead of clicking
// whichever button last had focus.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumSize(120, 36);
    return b;
}

} // namespace

TcardinputForm::TcardinputForm(TmainForm& main) : QDialog(&main), main_(main), lookup_(main.dm().connection()) {
    setObjectName(QStringLiteral("TcardinputForm"));
    setWindowTitle(QStringLiteral("会员卡"));

    cardEdit = new QLineEdit(this);
    cardEdit->setObjectName(QStringLiteral("cardEdit"));
    cardEdit->setPlaceholderText(QStringLiteral("卡号、姓名或电话"));
    cardEdit->setMinimumWidth(220);

    const QStringList captions = cardInfoCaptions();
    // One row per caption. showMember fills column 1 and clearInfo empties it, and both rely on
    // every row having an item there.
    infoList = new QTableWidget(int(captions.size()), 2, this);
    infoList->setObjectName(QStringLiteral("infoList"));
    infoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    infoList->setSelectionMode(QAbstractItemView::NoSelection);
    infoList->setFocusPolicy(Qt::NoFocus);
    infoList->horizontalHeader()->hide();
    infoList->verticalHeader()->hide();
    infoList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    infoList->setColumnWidth(0, 90);
    infoList->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < captions.size(); ++i) {
        infoList->setItem(i, 0, new QTableWidgetItem(captions.at(i)));
        infoList->setItem(i, 1, new QTableWidgetItem);
    }
    // Tall enough for all rows at once, so the table never needs to scroll.
    infoList->setMinimumSize(360, infoList->verticalHeader()->defaultSectionSize() * int(captions.size()) + 4);

    // Lists several matches by name and telephone. chosen hands back the card number that
    // queryMember set as each row's key.
    chooseGrid =
        new PickerGrid(QStringLiteral("chooseGrid"), {{QStringLiteral("姓名"), 120}, {QStringLiteral("电话"), 150}},
                       true, QStringLiteral("palette(button)"), this);

    okBtn = button(this, QStringLiteral("确认"), "okBtn");
    payBtn = button(this, QStringLiteral("卡支付F8"), "payBtn");
    exchangeBtn = button(this, QStringLiteral("积分兑换F7"), "exchangeBtn");
    printBtn = button(this, QStringLiteral("打印F2"), "printBtn");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("会员卡:"), this), 0, 0);
    grid->addWidget(cardEdit, 0, 1);
    grid->addWidget(infoList, 1, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {okBtn, payBtn, exchangeBtn, printBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);
    // Fixed at the size the finished layout asks for.
    setFixedSize(sizeHint());

    onEnter(cardEdit, [this] { queryMember(); });
    // Leaving the field looks the text up again only if it differs from the last text looked up.
    onLeave(
        cardEdit,
        [this] {
            if (cardEdit->text().trimmed() != lastLooked_)
                queryMember();
        },
        chooseGrid);
    connect(chooseGrid, &PickerGrid::chosen, this, &TcardinputForm::pickMember);
    connect(chooseGrid, &PickerGrid::escaped, this, [this] { cardEdit->setFocus(); });
    connect(okBtn, &QPushButton::clicked, this, &TcardinputForm::okBtnClick);
    connect(payBtn, &QPushButton::clicked, this, &TcardinputForm::payBtnClick);
    connect(exchangeBtn, &QPushButton::clicked, this, &TcardinputForm::exchangeBtnClick);
    connect(printBtn, &QPushButton::clicked, this, &TcardinputForm::printBtnClick);
    windowKeys(this, [this](QKeyEvent* event) { return windowKey(event); });
    clearInfo();
    cardEdit->setFocus();
}

TcardinputForm::~TcardinputForm() = default;

bool TcardinputForm::windowKey(QKeyEvent* event) {
    // Ctrl and Alt combinations pass through untouched.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_F7:
        exchangeBtnClick();
        return true;
    case Qt::Key_F8:
        payBtnClick();
        return true;
    case Qt::Key_F2:
        printBtnClick();
        return true;
    case Qt::Key_Escape:
        // The chooser takes its own Escape: back to the card field.
        if (chooseGrid->hasFocus())
            return false;
        reject();
        return true;
    default:
        return false;
    }
}

// Resets what showMember set, except member_, addup, exchange and disrate, which keep their last
// values. The actions rely on query being false, not on those values.
void TcardinputForm::clearInfo() {
    query = false;
    cardNo.clear();
    for (int i = 0; i < infoList->rowCount(); ++i)
        infoList->item(i, 1)->setText(QString());
    for (QPushButton* b : {okBtn, payBtn, exchangeBtn})
        b->setEnabled(false);
}

void TcardinputForm::queryMember() {
    // Blank text does nothing and leaves the current display. The text is remembered before the
    // lookup, so leaving the field afterwards does not repeat it, even if the lookup failed.
    const QString text = cardEdit->text().trimmed();
    if (text.isEmpty())
        return;
    lastLooked_ = text;
    std::vector<MemberRow> rows;
    try {
        // A single exact hit is shown directly. Several exact hits go to the chooser without a
        // partial search.
        rows = lookup_.findExact(text);
        if (rows.size() == 1) {
            showMember(rows.front());
            return;
        }
        if (rows.empty())
            rows = lookup_.findPartial(text);
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
        return;
    }
    // Cleared before offering a choice or a new member, so the previous member can no longer be
    // confirmed or charged.
    clearInfo();
    if (!rows.empty()) {
        std::vector<PickRow> offered;
        offered.reserve(rows.size());
        for (const MemberRow& m : rows)
            offered.push_back({m.cardId, {m.name, m.tel}});
        chooseGrid->offer(std::move(offered), infoList->geometry());
        return;
    }
    // Nothing matched, so the typed text is offered as the new card number.
    if (AskYesNo(QStringLiteral("此会员卡尚未录入到数据库中，是否现在录入？"), this))
        addMember(text);
}

void TcardinputForm::showMember(const MemberRow& member) {
    // The tier discount is looked up only with the points policy on. Otherwise 100 is passed and
    // cardInfo uses the card's own discount.
    const int points = main_.rules().discountPolicy ? lookup_.PointsDiscount(member.jifen) : 100;
    const CardInfo info = cardInfo(member, Clock::today(), main_.rules().discountPolicy, points);
    member_ = member;
    for (int i = 0; i < info.values.size(); ++i)
        infoList->item(i, 1)->setText(info.values.at(i));
    // Every notice is shown, so an invalid, expired card brings two messages, and its data is
    // still displayed.
    for (const QString& notice : info.notices)
        ShowNotice(notice, this);
    okBtn->setEnabled(info.canConfirm);
    exchangeBtn->setEnabled(info.canRedeem);
    payBtn->setEnabled(info.canPay);
    addup = member.addup;
    // The points exchanged so far are kept as a whole number; any fraction is dropped.
    exchange = int(member.exchange);
    disrate = info.disrate;
    cardNo = member.cardId;
    query = true;
    // Focus moves to the confirm button only when it can be used.
    if (okBtn->isEnabled())
        okBtn->setFocus();
}

// Putting the picked card number in the field and looking it up again sends the member through the
// same exact search and checks as a typed card.
void TcardinputForm::pickMember(const QString& cardId) {
    cardEdit->setText(cardId);
    cardEdit->setFocus();
    chooseGrid->putAway();
    queryMember();
}

// Opens modally. If the dialog is accepted, the saved card number, as stored in capitals, is
// looked up so the new member shows at once. Cancelling leaves the window cleared.
void TcardinputForm::addMember(const QString& cardId) {
    TmemberaddForm add(main_, cardId, this);
    centreOn(add, *this);
    if (ui::execModal(add) != QDialog::Accepted)
        return;
    cardEdit->setText(add.savedCard());
    queryMember();
}

void TcardinputForm::okBtnClick() {
    if (!query || !okBtn->isEnabled())
        return;
    choice_ = Choice::Confirm;
    accept();
}

void TcardinputForm::payBtnClick() {
    // F8 calls this directly and bypasses the disabled button, hence the check of its enabled
    // state. F7 and exchangeBtnClick work the same way.
    if (!query || !payBtn->isEnabled())
        return;
    choice_ = Choice::PayByCard;
    accept();
}

void TcardinputForm::exchangeBtnClick() {
    if (!query || !exchangeBtn->isEnabled())
        return;
    // The points available are the member's jifen from the last lookup. A cancelled input gives
    // nullopt and so Nothing.
    const RedeemCheck check =
        checkRedeem(ui::seam().inputText(this, QStringLiteral("扣减积分    "),
                                         QStringLiteral("输入本次兑换积分：     "), QString(), false),
                    member_.jifen);
    switch (check.outcome) {
    case RedeemCheck::Outcome::Nothing:
        return;
    case RedeemCheck::Outcome::Unreadable:
    case RedeemCheck::Outcome::TooMany:
        ShowNotice(check.message, this);
        return;
    case RedeemCheck::Outcome::Redeem:
        break;
    }
    try {
        // exchange counts the points spent, so adding to it lowers jifen, which is addup minus
        // exchange. ifnull keeps a NULL exchange from making the sum NULL.
        main_.dm().connection().exec(
            QStringLiteral("update member set exchange=ifnull(exchange,0)+:thistime where card_id=:card"),
            {{QStringLiteral("thistime"), check.points}, {QStringLiteral("card"), cardNo}});
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
        return;
    }
    // Looking the card up again shows the reduced points and refreshes the buttons.
    cardEdit->setText(cardNo);
    queryMember();
}

void TcardinputForm::printBtnClick() {
    if (!query)
        return;
    QStringList values;
    // The printout takes the values as shown in the table, not the ones in member_.
    for (int i = 0; i < infoList->rowCount(); ++i)
        values.append(infoList->item(i, 1)->text());
    const QString path = AppPath() + QStringLiteral("memberinfo.txt");
    // memberinfo.txt goes in the application folder. If the write fails, nothing is printed and
    // the function returns.
    if (!writeFileAtomically(path, toGb18030Lines(memberInfoLines(values, Clock::today())))) {
        ShowError(QStringLiteral("无法写入文件%1").arg(path), this);
        return;
    }
    // Printing runs only when settings().dayin is false. A failure is reported, but the file is
    // still removed.
    if (!main_.settings().dayin) {
        ReceiptPrinter printer(main_.settings(), AppPath());
        const PrintOutcome printed = printer.printTextFile(path, PrintLook::Receipt, QStringLiteral("memberinfo.pdf"));
        if (printed.result == PrintOutcome::Result::Failed)
            ShowError(printed.message, this);
    }
    // The text file is removed whether printing ran, failed or was skipped.
    QFile::remove(path);
}

} // namespace shop::till
