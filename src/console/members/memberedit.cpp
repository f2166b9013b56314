/*
 * Dialog for editing one existing member card. The constructor builds the fields, installs
 * Enter-moves-on and this dialog's own focus-out checks, then load() fills every field from
 * loadMember. Saving builds the new values with typed(), which starts from the loaded record, and
 * passes both the old and the new values to updateMember. Without a loaded record the fields stay
 * empty and saving does nothing.
 */
#include "console/members/memberedit.h"

#include "console/grid/displayformat.h"
#include "console/members/entryfields.h"
#include "db/messages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace shop::console {

// Values closer to zero than half a cent show as "0", which also avoids "-0.00". For example,
// -0.004 gives "0", 12.5 gives "12.50" and -3 gives "-3.00".
QString editMoneyText(double value) {
    if (std::abs(value) < 0.005)
        return QStringLiteral("0");
    return QString::number(value, 'f', 2);
}

TmemberEditfrm::TmemberEditfrm(db::Connection& connection, QString cardId, QWidget* parent)
    : QDialog(parent), connection_(connection), cardId_(std::move(cardId)) {
    setWindowTitle(QStringLiteral("会员编辑"));
    // A length of 0 leaves the field's default maximum in place.
    auto line = [this](int length) {
        auto* e = new QLineEdit(this);
        if (length > 0)
            e->setMaxLength(length);
        return e;
    };
    mNoEdit = line(20);
    // The card number is the key passed in and is only shown, never edited.
    mNoEdit->setEnabled(false);
    nameEdit = line(30);
    telEdit = line(30);
    emailEdit = line(30);
    addrEdit = line(50);
    monthBox = new BirthdayBox(12, true, this);
    dayBox = new BirthdayBox(31, true, this);
    lunarBox = new QCheckBox(QStringLiteral("农历"), this);
    discountEdit = line(3);
    // Whole percentages only, at most three digits. Values above 100 are caught on focus-out and
    // again on save.
    digitsOnly(discountEdit, 3);
    // LevelBox writes the chosen level's rate into discountEdit, so discountEdit must exist before
    // it.
    mtypeBox = new LevelBox(connection_, discountEdit, this);
    buyTimesEdit = line(20);
    addupEdit = line(8);
    digitsOnly(addupEdit, 8, true);
    exchangeEdit = line(8);
    digitsOnly(exchangeEdit, 8);
    remainEdit = line(0);
    // Available points, total recharge and balance are shown but not edited; the available points
    // come from showRemain.
    remainEdit->setReadOnly(true);
    rechargeEdit = line(0);
    rechargeEdit->setReadOnly(true);
    balanceEdit = line(0);
    balanceEdit->setReadOnly(true);
    fromdateEdit = new QDateEdit(this);
    enddateEdit = new QDateEdit(this);
    for (QDateEdit* d : {fromdateEdit, enddateEdit}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    remarkEdit = line(100);
    statusBox = new QCheckBox(QStringLiteral("有效"), this);
    cardtypeBox = new QCheckBox(QStringLiteral("计次卡"), this);
    countLbl = new QLabel(QStringLiteral("剩余次数:"), this);
    countEdit = line(8);
    digitsOnly(countEdit, 8);
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    // With autoDefault off, no button becomes the dialog's default when it takes focus.
    for (QPushButton* b : {saveBtn, cancelBtn})
        b->setAutoDefault(false);

    auto* birthday = new QHBoxLayout;
    birthday->addWidget(monthBox);
    birthday->addWidget(new QLabel(QStringLiteral("月"), this));
    birthday->addWidget(dayBox);
    birthday->addWidget(new QLabel(QStringLiteral("日"), this));
    birthday->addWidget(lunarBox);
    auto* counted = new QHBoxLayout;
    counted->addWidget(cardtypeBox);
    counted->addWidget(countLbl);
    counted->addWidget(countEdit);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("会员卡号:"), mNoEdit);
    left->addRow(QStringLiteral("姓名:"), nameEdit);
    left->addRow(QStringLiteral("电话:"), telEdit);
    left->addRow(QStringLiteral("邮箱:"), emailEdit);
    left->addRow(QStringLiteral("地址:"), addrEdit);
    left->addRow(QStringLiteral("生日:"), birthday);
    left->addRow(QStringLiteral("卡级别:"), mtypeBox);
    left->addRow(QStringLiteral("折扣:"), discountEdit);
    left->addRow(QStringLiteral("备注:"), remarkEdit);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("消费次数:"), buyTimesEdit);
    right->addRow(QStringLiteral("累计积分:"), addupEdit);
    right->addRow(QStringLiteral("已兑积分:"), exchangeEdit);
    right->addRow(QStringLiteral("可用积分:"), remainEdit);
    right->addRow(QStringLiteral("累计充值:"), rechargeEdit);
    right->addRow(QStringLiteral("卡余额:"), balanceEdit);
    right->addRow(QStringLiteral("办卡日期:"), fromdateEdit);
    right->addRow(QStringLiteral("到期日期:"), enddateEdit);
    right->addRow(statusBox);
    right->addRow(counted);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Called after all fields exist, so each of them gets the Enter filter.
    enterMovesOn(this);
    // This dialog's eventFilter checks the discount and refreshes the available points when these
    // two fields lose focus.
    discountEdit->installEventFilter(this);
    exchangeEdit->installEventFilter(this);
    connect(cardtypeBox, &QCheckBox::toggled, this, [this](bool on) {
        countLbl->setVisible(on);
        countEdit->setVisible(on);
    });
    connect(saveBtn, &QPushButton::clicked, this, &TmemberEditfrm::saveBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // load runs after the toggled connection, so ticking cardtypeBox during load also shows the
    // count field.
    load();
}

void TmemberEditfrm::load() {
    try {
        // A database error leaves loaded_ empty. The window then shows only the card number, and
        // saving is refused.
        loaded_ = loadMember(connection_, cardId_);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    mNoEdit->setText(cardId_);
    // Hidden first, so a card that fails to load shows no count field.
    countLbl->setVisible(false);
    countEdit->setVisible(false);
    if (!loaded_)
        return;
    const MemberValues& m = *loaded_;
    nameEdit->setText(m.name);
    telEdit->setText(m.tel);
    emailEdit->setText(m.email);
    addrEdit->setText(m.addr);
    // A birthday that does not parse leaves both boxes empty.
    if (const auto birthday = parseBirthday(m.birthday)) {
        monthBox->setNumber(birthday->first);
        dayBox->setNumber(birthday->second);
    }
    lunarBox->setChecked(m.lunar);
    // findText gives -1 for a name that is not in the list, which selects nothing.
    mtypeBox->setCurrentIndex(mtypeBox->findText(m.mtype));
    if (mtypeBox->currentIndex() < 0 && !m.mtype.isEmpty()) {
        // A level deleted since keeps its name on the card.
        mtypeBox->addItem(m.mtype);
        mtypeBox->setCurrentIndex(mtypeBox->count() - 1);
    }
    discountEdit->setText(QString::number(m.discount));
    buyTimesEdit->setText(QString::number(m.buyTimes));
    addupEdit->setText(formatNumber(m.addup, QStringLiteral("0.0")));
    exchangeEdit->setText(QString::number(m.exchange));
    showRemain();
    rechargeEdit->setText(editMoneyText(m.totalrecharge));
    balanceEdit->setText(editMoneyText(m.balance));
    // The pickers get 2000-01-01 in place of an invalid date.
    fromdateEdit->setDate(m.fromdate.isValid() ? m.fromdate : QDate(2000, 1, 1));
    enddateEdit->setDate(m.enddate.isValid() ? m.enddate : QDate(2000, 1, 1));
    remarkEdit->setText(m.remark);
    statusBox->setChecked(m.valid);
    cardtypeBox->setChecked(m.counted);
    countLbl->setVisible(m.counted);
    countEdit->setVisible(m.counted);
    countEdit->setText(QString::number(m.count));
}

void TmemberEditfrm::showRemain() {
    // Text that is not a number counts as 0. For example, addup "150.5" and exchange "100" show
    // "50.5" in the 0.0 format.
    remainEdit->setText(
        formatNumber(addupEdit->text().toDouble() - exchangeEdit->text().toDouble(), QStringLiteral("0.0")));
}

bool TmemberEditfrm::eventFilter(QObject* watched, QEvent* event) {
    // Only focus-out is handled, and the event is always passed on, never consumed.
    if (event->type() == QEvent::FocusOut) {
        if (watched == exchangeEdit) {
            showRemain();
        } else if (watched == discountEdit && !discountEdit->text().isEmpty()) {
            bool ok = false;
            const int value = discountEdit->text().toInt(&ok);
            if (!ok) {
                ShowNotice(QStringLiteral("填写不正确"), this);
            } else if (value > 100) {
                ShowNotice(QStringLiteral("折扣填写不正确"), this);
                discountEdit->clear();
                discountEdit->setFocus();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

MemberValues TmemberEditfrm::typed() const {
    // Starting from the loaded record keeps the values this window shows but does not write back,
    // such as total recharge and balance.
    MemberValues m = loaded_.value_or(MemberValues{});
    m.name = nameEdit->text();
    m.tel = telEdit->text();
    m.email = emailEdit->text();
    m.addr = addrEdit->text();
    // No birthday stays none unless both boxes were chosen.
    m.birthday = birthdayOf(monthBox, dayBox);
    m.lunar = lunarBox->isChecked();
    m.mtype = mtypeBox->currentText();
    m.discount = wholeNumberOr(discountEdit->text(), 100);
    m.buyTimes = wholeNumberOr(buyTimesEdit->text(), 0);
    bool ok = false;
    // A failed conversion is stored as 0 rather than left unset.
    m.addup = addupEdit->text().toDouble(&ok);
    if (!ok)
        m.addup = 0;
    m.exchange = wholeNumberOr(exchangeEdit->text(), 0);
    m.count = wholeNumberOr(countEdit->text(), 0);
    m.fromdate = fromdateEdit->date();
    m.enddate = enddateEdit->date();
    m.remark = remarkEdit->text();
    m.valid = statusBox->isChecked();
    m.counted = cardtypeBox->isChecked();
    return m;
}

void TmemberEditfrm::saveBtnClick() {
    if (!loaded_)
        return;
    // The check runs again here because the focus-out check runs only when the field is left.
    const int discount = wholeNumberOr(discountEdit->text(), 100);
    if (discount > 100 || discount < 0) {
        ShowNotice(QStringLiteral("折扣填写不正确"), this);
        discountEdit->setFocus();
        return;
    }
    // Set before the update, so the caller reloads its grid even when the update fails.
    saved_ = true;
    try {
        // updateMember gets both the record as loaded and the typed values.
        updateMember(connection_, cardId_, *loaded_, typed());
    } catch (const db::DbError&) {
        ShowNotice(QStringLiteral("编辑会员信息发生错误"), this);
    }
    // The dialog closes after a failed update too; only the notice tells the two cases apart.
    accept();
}

} // namespace shop::console
