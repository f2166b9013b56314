/*
 * Runs the new-member dialog. The constructor builds the fields, fills the card types from the
 * database and puts in the card number passed, in capitals and cut to 20 characters. Leaving the
 * card field and saving both check whether the number is already taken. Saving also requires a
 * number; it then inserts the member from typed() and accepts, keeping the saved number for the
 * caller. Database errors are shown and leave the dialog open.
 */
#include "till/membercard/memberaddform.h"

#include "db/messages.h"
#include "platform/clock.h"
#include "till/dialogs/fieldkeys.h"
#include "till/mainform.h"
#include "till/startup/tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shop::till {

namespace {

QLineEdit* field(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setMinimumWidth(200);
    return edit;
}

// Index 0 is the blank entry, so currentIndex equals the number chosen and 0 means none. typed()
// relies on this for month and day.
QComboBox* numbers(QWidget* parent, const char* name, int last) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(QString()); // not chosen
    for (int n = 1; n <= last; ++n)
        box->addItem(QString::number(n));
    return box;
}

} // namespace

TmemberaddForm::TmemberaddForm(TmainForm& main, const QString& cardId, QWidget* parent) : QDialog(parent), main_(main) {
    setObjectName(QStringLiteral("TmemberaddForm"));
    setWindowTitle(QStringLiteral("会员录入"));

    mNoEdit = field(this, "mNoEdit", 20);
    nameEdit = field(this, "nameEdit", 20);
    telEdit = field(this, "telEdit", 30);
    monthCbx = numbers(this, "monthCbx", 12);
    dayCbx = numbers(this, "dayCbx", 31);
    lunarChk = new QCheckBox(QStringLiteral("农历"), this);
    lunarChk->setObjectName(QStringLiteral("lunarChk"));
    addrEdit = field(this, "addrEdit", 0);
    emailEdit = field(this, "emailEdit", 0);
    remarkEdit = field(this, "remarkEdit", 30);
    // At most three digits, starting at 100.
    mdiccountEdit = field(this, "mdiccountEdit", 3);
    mdiccountEdit->setText(QStringLiteral("100"));
    keepCharacters(mdiccountEdit, digitsOnly(), 3);
    enddateEdit = new QDateEdit(Clock::today(), this);
    enddateEdit->setObjectName(QStringLiteral("enddateEdit"));
    enddateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    enddateEdit->setCalendarPopup(true);
    statusChk = new QCheckBox(QStringLiteral("是"), this);
    statusChk->setObjectName(QStringLiteral("statusChk"));
    statusChk->setChecked(true);
    mtypeCbx = new QComboBox(this);
    mtypeCbx->setObjectName(QStringLiteral("mtypeCbx"));
    try {
        // If the read fails, the list stays empty and the dialog still opens.
        mtypeCbx->addItems(cardTypes(main.dm().connection()));
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
    }
    // No type is preselected, so the discount stays 100 until one is chosen.
    mtypeCbx->setCurrentIndex(-1);
    saveBtn = new QPushButton(QStringLiteral("录入保存"), this);
    saveBtn->setObjectName(QStringLiteral("saveBtn"));
    saveBtn->setAutoDefault(false);

    auto* birthday = new QHBoxLayout;
    birthday->addWidget(monthCbx);
    birthday->addWidget(new QLabel(QStringLiteral("月"), this));
    birthday->addWidget(dayCbx);
    birthday->addWidget(new QLabel(QStringLiteral("日"), this));
    birthday->addWidget(lunarChk);
    birthday->addStretch();

    auto* grid = new QGridLayout(this);
    // A null widget marks the birthday row, which takes the month and day layout instead.
    const std::pair<const char16_t*, QWidget*> rows[] = {
        {u"卡编号:", mNoEdit},       {u"姓名:", nameEdit},      {u"电话:", telEdit},    {u"生日:", nullptr},
        {u"地址:", addrEdit},        {u"邮箱:", emailEdit},     {u"备注:", remarkEdit}, {u"折扣:", mdiccountEdit},
        {u"有效日期:", enddateEdit}, {u"是否有效:", statusChk}, {u"卡类型:", mtypeCbx}};
    int row = 0;
    for (const auto& [caption, widget] : rows) {
        auto* label = new QLabel(QString::fromUtf16(caption), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        if (widget)
            grid->addWidget(widget, row, 1);
        else
            grid->addLayout(birthday, row, 1);
        ++row;
    }
    grid->addWidget(saveBtn, row, 1, Qt::AlignRight);
    setFixedSize(sizeHint());

    // Card numbers are kept in capitals.
    connect(mNoEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText would move the cursor to the end, so it is put back where the user was typing.
        const int at = mNoEdit->cursorPosition();
        mNoEdit->setText(upper);
        mNoEdit->setCursorPosition(at);
    });
    // setText does not emit textEdited, so the capitals handler above would not convert this text;
    // it is made upper case here instead.
    mNoEdit->setText(cardId.trimmed().toUpper().left(20));
    onLeave(mNoEdit, [this] { mNoEditExit(); });
    // activated fires only on a user's choice, not on the setCurrentIndex(-1) above.
    connect(mtypeCbx, &QComboBox::activated, this, &TmemberaddForm::mtypeCbxChange);
    // Enter moves on to the next field.
    for (QWidget* w :
         std::initializer_list<QWidget*>{mNoEdit, nameEdit, telEdit, monthCbx, dayCbx, lunarChk, addrEdit, emailEdit,
                                         remarkEdit, mdiccountEdit, enddateEdit, statusChk, mtypeCbx})
        onEnter(w, [this] { focusNextChild(); });
    connect(saveBtn, &QPushButton::clicked, this, &TmemberaddForm::saveBtnClick);
    nameEdit->setFocus();
}

// Only the card number is trimmed; the other text is taken as typed. month and day are combo
// indexes, where 0 means not chosen.
NewMember TmemberaddForm::typed() const {
    NewMember m;
    m.cardId = mNoEdit->text().trimmed();
    m.name = nameEdit->text();
    m.tel = telEdit->text();
    m.month = monthCbx->currentIndex();
    m.day = dayCbx->currentIndex();
    m.lunar = lunarChk->isChecked();
    m.addr = addrEdit->text();
    m.email = emailEdit->text();
    m.remark = remarkEdit->text();
    m.discountText = mdiccountEdit->text();
    m.enddate = enddateEdit->date();
    m.valid = statusChk->isChecked();
    m.mtype = mtypeCbx->currentText();
    return m;
}

// Returns true when saving must stop: the number already exists, or the check itself failed. An
// empty number returns false, leaving that case to saveBtnClick. On a duplicate, the field is
// cleared and refocused.
bool TmemberaddForm::refuseExistingCard() {
    const QString card = mNoEdit->text().trimmed();
    if (card.isEmpty())
        return false;
    bool exists = false;
    try {
        exists = cardNumberExists(main_.dm().connection(), card);
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
        return true;
    }
    if (!exists)
        return false;
    ShowWarning(QStringLiteral("此会员卡编号已存在！"), this);
    mNoEdit->clear();
    mNoEdit->setFocus();
    return true;
}

void TmemberaddForm::mNoEditExit() {
    refuseExistingCard();
}

void TmemberaddForm::mtypeCbxChange() {
    try {
        // A type with no rate leaves the discount as it is. Either way, focus moves to the
        // discount with its text selected.
        if (const std::optional<int> rate = cardTypeRate(main_.dm().connection(), mtypeCbx->currentText()))
            mdiccountEdit->setText(QString::number(*rate));
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
        return;
    }
    mdiccountEdit->setFocus();
    mdiccountEdit->selectAll();
}

void TmemberaddForm::saveBtnClick() {
    // A missing card number is refused before the database is touched.
    const NewMember member = typed();
    if (member.cardId.isEmpty()) {
        ShowNotice(QStringLiteral("请输入会员卡编号"), this);
        mNoEdit->setFocus();
        return;
    }
    // Another till or the back office may have taken the number since it was typed.
    if (refuseExistingCard())
        return;
    try {
        // Today's date from Clock is passed with the member to the insert.
        insertMember(main_.dm().connection(), member, Clock::today());
    } catch (const db::DbError& error) {
        // What was typed stays, to be put right and saved again.
        ShowError(error.message(), this);
        return;
    }
    // saved_ is set only after a successful insert, so savedCard() stays empty when the dialog is
    // cancelled.
    saved_ = member.cardId;
    ShowNotice(QStringLiteral("会员卡资料录入保存成功"), this);
    accept();
}

} // namespace shop::till
