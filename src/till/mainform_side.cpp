// The side windows of the till's main window: the daily summary, the member card, the birthday
// reminder, the lock screen, the floating icon and the help.
#include "db/moneytext.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/birthdays/birthremindform.h"
#include "till/cloud/cloudlink.h"
#include "till/desktop/topform.h"
#include "till/desktop/trayanimate.h"
#include "till/dialogs/fieldkeys.h"
#include "till/help/helpform.h"
#include "till/lock/lockform.h"
#include "till/mainform.h"
#include "till/membercard/cardinputform.h"
#include "till/membercard/cardpricing.h"
#include "till/numtext.h"
#include "till/outbound/cloudcalls.h"
#include "till/startup/tdm.h"
#include "till/summary/tongjiform.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace shop::till {

// Built on the first call from the cloud link's config and SMS state; later calls hand back the
// same pointer until setCloudCalls replaces it.
const std::shared_ptr<CloudCalls>& TmainForm::cloudCalls() {
    if (!cloudCalls_)
        cloudCalls_ = tillCloudCalls(cloudLink().config(), cloudLink().smsState());
    return cloudCalls_;
}

// A null pointer here makes the next cloudCalls() build the calls again.
void TmainForm::setCloudCalls(std::shared_ptr<CloudCalls> calls) {
    cloudCalls_ = std::move(calls);
}

// ---- Daily summary ----

void TmainForm::openDailySummary() {
    TtongjiForm form(*this);
    centreOn(form, *this);
    ui::execModal(form);
}

// ---- Member card ----

void TmainForm::openMemberCard() {
    // The card amount from before is dropped before another card is chosen; the choice below may
    // fill it again.
    emptyField(kafuEdit);
    TcardinputForm form(*this);
    centreOn(form, *this);
    const int result = ui::execModal(form);
    if (result == QDialog::Rejected && form.choice() == TcardinputForm::Choice::None)
        emptyField(barcodeinputEdit); // Escape
    // The member-card key typed into the barcode field is not a code.
    if (barcodeinputEdit->text() == u"+")
        emptyField(barcodeinputEdit);
    if (form.choice() == TcardinputForm::Choice::None)
        return;

    // Both Confirm and the card-payment choice attach the member and reprice the basket before the
    // card amount is set.
    applyCardMember(form.member(), form.disrate);
    const double payable = db::MoneyValue(realmoneyEdit->text());
    const double balance = form.member().balance;
    if (form.choice() == TcardinputForm::Choice::Confirm) {
        // Confirm offers the smaller of balance and payable. For example, a balance of 30 against
        // 50 payable gives 30.00. A balance of 0 leaves the field empty.
        if (balance > 0)
            kafuEdit->setText(money2(std::min(balance, payable)));
        if (salesEdit->isEnabled())
            salesEdit->setFocus();
        else
            receivemoneyEdit->setFocus();
        return;
    }
    // "卡支付F8": the card pays the sale when its balance covers it, else what it holds.
    if (toCents(balance) >= toCents(payable)) {
        // Compared in cents. A balance of 80 against 50 payable puts 50.00 on the card and goes to
        // the print button. A balance of 30 puts 30.00 on the card and leaves the rest to cash.
        kafuEdit->setText(money2(payable));
        status1->setText(QStringLiteral("已通过会员卡储值收款"));
        printBtn->setFocus();
    } else {
        kafuEdit->setText(money2(balance));
        receivemoneyEdit->setFocus();
    }
}

// The member state and the fields both come from this one set of values. Card payment is switched
// on or off by cardPaymentEnabled, not by the balance here.
void TmainForm::showMemberValues(const MemberValues& member) {
    ismember = true;
    card_id = member.cardId;
    jifen = member.jifen;
    mtype = member.mtype;
    kayuE = member.balance;
    isbirthday = member.birthday;
    showText(cardNoEdit, member.cardId);
    showText(mnameEdit, member.name);
    showText(addupEdit, member.pointsText);
    showText(cardtypeEdit, member.cardTypeText);
    showText(yuEEdit, member.balanceText);
    kafuEdit->setEnabled(member.cardPaymentEnabled);
    showText(mtypeEdit, member.mtype);
    showText(disRateEdit, QString::number(member.discount));
}

void TmainForm::applyCardMember(const MemberRow& member, int disrate) {
    // The discount memberValues worked out is overwritten with disrate, so the rate chosen in the
    // card window is the one shown and used.
    MemberValues values = memberValues(member, Clock::today(), false, disrate);
    values.discount = disrate;
    showMemberValues(values);
    mem_tel = member.tel;
    // The lines are repriced in place with the member's rate before GoodsCount and moneyopt run.
    basket_->editLines([&](std::vector<BasketLine>& lines) {
        repriceForMember(lines, disrate, rules_, RoundingOptions::from(settings_));
    });
    GoodsCount();
    moneyopt();
}

// ---- Birthdays, help ----

void TmainForm::openBirthdays() {
    TbirthRemindForm form(*this);
    centreOn(form, *this);
    ui::execModal(form);
}

void TmainForm::openHelp() {
    ThelpForm form(this);
    centreOn(form, *this);
    ui::execModal(form);
}

void TmainForm::startupTimerTimer() {
    // Stopped first, so the check runs only once per start.
    startupTimer->stop();
    // A till that has never printed a receipt greets its cashier with the keys.
    if (!QFileInfo::exists(AppPath() + QStringLiteral("output.txt")))
        openHelp();
}

// ---- Lock screen ----

bool TmainForm::locked() const {
    // lockForm_ is set only while the lock window is up.
    return !lockForm_.isNull();
}

void TmainForm::openLockScreen() {
    // A second call while the lock window is up does nothing.
    if (locked())
        return;
    QStringList users;
    for (const SellerAccount& account : dm_.sellers(1))
        users.append(account.name);
    TlockForm lock(dm_, session_, users, *this);
    // lockForm_ points at the local window and is cleared right after it closes, before the window
    // is destroyed at the end of this method.
    lockForm_ = &lock;
    ui::execModal(lock);
    lockForm_.clear();
    // The status line changes only on unlock, when session_ may name a different cashier.
    if (lock.unlocked())
        status2->setText(QStringLiteral("收银员：") + session_.CashierName);
}

// ---- Floating icon and tray ----

QMenu* TmainForm::makeTrayMenu() {
    // The menu is parented to the main window. "退出" sets canexit before close().
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("显示收银窗口"), this, &TmainForm::showFromIcon);
    menu->addAction(QStringLiteral("退出"), this, [this] {
        canexit = true;
        close();
    });
    return menu;
}

void TmainForm::createTopForm() {
    topForm_ = std::make_unique<TtopForm>(makeTrayMenu());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A width of 1024 is used when there is no primary screen.
    topForm_->move(
        TtopForm::placeFor(settings_.iconTop, settings_.iconLeft, screen ? screen->geometry().width() : 1024));
    connect(topForm_.get(), &TtopForm::showTill, this, [this] {
        // While the screen is locked, a click on the icon neither saves its place nor shows the
        // till.
        if (locked())
            return;
        // The place the icon was dragged to is kept for the next start.
        IniFile ini(TillSettings::filePath());
        // The place is written on each show, so a drag takes effect at the next start.
        ini.writeInteger(QString::fromUtf16(TillSettings::kSection), QStringLiteral("top"), topForm_->y());
        ini.writeInteger(QString::fromUtf16(TillSettings::kSection), QStringLiteral("left"), topForm_->x());
        showFromIcon();
    });
}

void TmainForm::hideToIcon() {
    if (locked())
        return;
    // Nothing happens while locked; otherwise the window hides and the icon is shown on top.
    hide();
    if (topForm_) {
        topForm_->show();
        topForm_->raise();
    }
}

void TmainForm::showFromIcon() {
    if (locked())
        return;
    if (topForm_)
        topForm_->hide();
    TrayAnimate(false, true, *this, trayIcon);
    showMainWindow();
}

} // namespace shop::till
