/*
 * Dialog for adding member cards, either one at a time on the first tab or as a numbered range on
 * the second. Each tab builds its own fields, with a LevelBox feeding that tab's discount field.
 * Both save paths check the discount with discountOf, fill a NewCard and pass it with today's date
 * to insertCard or insertBatch, emitting cardsAdded on success. The single card number is checked
 * against existing cards when it loses focus, through this dialog's eventFilter.
 */
#include "console/members/memberentry.h"

#include "console/members/entryfields.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace shop::console {

namespace {

// Typed letters become capitals as they are typed.
void upperCase(QLineEdit* edit) {
    // textEdited fires only for user typing, so the setText here does not trigger it again. The
    // cursor is put back because setText moves it to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(at);
        }
    });
}

QDateEdit* expiryPicker(QWidget* parent) {
    // Starts at today's date from Clock.
    auto* d = new QDateEdit(Clock::today(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// The counted-card tick, showing its visit count only while ticked.
void countedSwitch(QCheckBox* box, QLabel* label, QLineEdit* count) {
    // Both start hidden. The connection's context is label, so it ends when the label is deleted.
    label->setVisible(false);
    count->setVisible(false);
    QObject::connect(box, &QCheckBox::toggled, label, [label, count](bool on) {
        label->setVisible(on);
        count->setVisible(on);
    });
}

// The wait cursor for as long as the guard lives, on every path.
class WaitCursor {
public:
    // Override cursors stack, so each set needs exactly one restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore() {
        // on_ makes restore act once, so an early restore before a message box and the destructor
        // never pop the stack twice.
        if (on_)
            QApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = true;
};

} // namespace

TmemberaddForm::TmemberaddForm(db::Connection& connection, QWidget* parent) : QDialog(parent), connection_(connection) {
    setWindowTitle(QStringLiteral("会员录入"));
    tabs = new QTabWidget(this);
    // Both tabs are built before enterMovesOn below, so all of their fields get the Enter filter.
    tabs->addTab(singleTab(), QStringLiteral("录入会员卡"));
    tabs->addTab(batchTab(), QStringLiteral("批量录入"));
    tabs->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    enterMovesOn(this);
    // Filtered so the duplicate check runs on focus-out.
    mNoEdit->installEventFilter(this);
    mNoEdit->setFocus();
}

QWidget* TmemberaddForm::singleTab() {
    auto* tab = new QWidget(this);
    mNoEdit = new QLineEdit(tab);
    mNoEdit->setMaxLength(20);
    // Letters in card numbers are turned to capitals while typed.
    upperCase(mNoEdit);
    nameEdit = new QLineEdit(tab);
    nameEdit->setMaxLength(30);
    telEdit = new QLineEdit(tab);
    telEdit->setMaxLength(30);
    // With allowEmpty false, the birthday boxes start at 1 and are put back to 1 if left empty.
    monthBox = new BirthdayBox(12, false, tab);
    dayBox = new BirthdayBox(31, false, tab);
    lunarBox = new QCheckBox(QStringLiteral("农历"), tab);
    addrEdit = new QLineEdit(tab);
    addrEdit->setMaxLength(50);
    emailEdit = new QLineEdit(tab);
    emailEdit->setMaxLength(30);
    remarkEdit = new QLineEdit(tab);
    remarkEdit->setMaxLength(100);
    // Starts at 100. It has a length limit but no digit filter, so discountOf checks whatever was
    // typed.
    discountEdit = new QLineEdit(QStringLiteral("100"), tab);
    discountEdit->setMaxLength(3);
    mtypeBox = new LevelBox(connection_, discountEdit, tab);
    enddateEdit = expiryPicker(tab);
    statusBox = new QCheckBox(QStringLiteral("有效"), tab);
    // New cards are ticked as valid by default.
    statusBox->setChecked(true);
    countedBox = new QCheckBox(QStringLiteral("是"), tab);
    countLbl = new QLabel(QStringLiteral("剩余次数:"), tab);
    countEdit = new QLineEdit(tab);
    digitsOnly(countEdit, 8);
    countedSwitch(countedBox, countLbl, countEdit);
    saveBtn = new QPushButton(QStringLiteral("录入保存"), tab);
    saveBtn->setAutoDefault(false);

    auto* birthday = new QHBoxLayout;
    birthday->addWidget(monthBox);
    birthday->addWidget(new QLabel(QStringLiteral("月"), tab));
    birthday->addWidget(dayBox);
    birthday->addWidget(new QLabel(QStringLiteral("日"), tab));
    birthday->addWidget(lunarBox);
    auto* counted = new QHBoxLayout;
    counted->addWidget(countedBox);
    counted->addWidget(countLbl);
    counted->addWidget(countEdit);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("卡编号:"), mNoEdit);
    form->addRow(QStringLiteral("姓名:"), nameEdit);
    form->addRow(QStringLiteral("电话:"), telEdit);
    form->addRow(QStringLiteral("生日:"), birthday);
    form->addRow(QStringLiteral("地址:"), addrEdit);
    form->addRow(QStringLiteral("邮箱:"), emailEdit);
    form->addRow(QStringLiteral("备注:"), remarkEdit);
    form->addRow(QStringLiteral("卡级别:"), mtypeBox);
    form->addRow(QStringLiteral("折扣:"), discountEdit);
    form->addRow(QStringLiteral("有效日期:"), enddateEdit);
    form->addRow(QStringLiteral("是否有效:"), statusBox);
    form->addRow(QStringLiteral("计次卡:"), counted);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(saveBtn, 0, Qt::AlignRight);
    connect(saveBtn, &QPushButton::clicked, this, &TmemberaddForm::saveBtnClick);
    return tab;
}

QWidget* TmemberaddForm::batchTab() {
    auto* tab = new QWidget(this);
    // Defaults are prefix A, numbers 1 to 90 and length 5 (index 1 of 4, 5, 6).
    prefixEdit = new QLineEdit(QStringLiteral("A"), tab);
    prefixEdit->setMaxLength(4);
    upperCase(prefixEdit);
    startEdit = new QLineEdit(QStringLiteral("1"), tab);
    endEdit = new QLineEdit(QStringLiteral("90"), tab);
    lengthBox = new QComboBox(tab);
    lengthBox->addItems({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
    lengthBox->setCurrentIndex(1);
    exampleLbl = new QLabel(QStringLiteral("例：A0008"), tab);
    batchEnddateEdit = expiryPicker(tab);
    batchDiscountEdit = new QLineEdit(QStringLiteral("100"), tab);
    batchDiscountEdit->setMaxLength(3);
    batchMtypeBox = new LevelBox(connection_, batchDiscountEdit, tab);
    batchRemarkEdit = new QLineEdit(tab);
    batchRemarkEdit->setMaxLength(100);
    batchStatusBox = new QCheckBox(QStringLiteral("是"), tab);
    batchStatusBox->setChecked(true);
    batchCountedBox = new QCheckBox(QStringLiteral("是"), tab);
    batchCountLbl = new QLabel(QStringLiteral("剩余次数:"), tab);
    batchCountEdit = new QLineEdit(tab);
    digitsOnly(batchCountEdit, 8);
    countedSwitch(batchCountedBox, batchCountLbl, batchCountEdit);
    batchBtn = new QPushButton(QStringLiteral("批量增加"), tab);
    batchBtn->setAutoDefault(false);

    auto* length = new QHBoxLayout;
    length->addWidget(lengthBox);
    length->addWidget(exampleLbl);
    auto* counted = new QHBoxLayout;
    counted->addWidget(batchCountedBox);
    counted->addWidget(batchCountLbl);
    counted->addWidget(batchCountEdit);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("前缀:"), prefixEdit);
    form->addRow(QStringLiteral("起始编号:"), startEdit);
    form->addRow(QStringLiteral("结束编号:"), endEdit);
    form->addRow(QStringLiteral("编号位数:"), length);
    form->addRow(QStringLiteral("有效日期:"), batchEnddateEdit);
    form->addRow(QStringLiteral("卡级别:"), batchMtypeBox);
    form->addRow(QStringLiteral("折扣:"), batchDiscountEdit);
    form->addRow(QStringLiteral("备注:"), batchRemarkEdit);
    form->addRow(QStringLiteral("是否有效:"), batchStatusBox);
    form->addRow(QStringLiteral("计次卡:"), counted);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(batchBtn, 0, Qt::AlignRight);
    // The example is rebuilt whenever the prefix or the length changes.
    connect(prefixEdit, &QLineEdit::textChanged, this, &TmemberaddForm::showExample);
    connect(lengthBox, &QComboBox::currentIndexChanged, this, &TmemberaddForm::showExample);
    connect(batchBtn, &QPushButton::clicked, this, &TmemberaddForm::batchBtnClick);
    return tab;
}

void TmemberaddForm::showExample() {
    // bounded(1, 11) gives 1 to 10; the upper bound is excluded.
    const int n = QRandomGenerator::global()->bounded(1, 11);
    exampleLbl->setText(QStringLiteral("例:") +
                        batchCardNumber(prefixEdit->text(), n, lengthBox->currentText().toInt()));
}

bool TmemberaddForm::eventFilter(QObject* watched, QEvent* event) {
    // Only focus-out of the card number field is handled, and every event is then passed on.
    if (watched == mNoEdit && event->type() == QEvent::FocusOut) {
        const QString card = mNoEdit->text().trimmed();
        if (!card.isEmpty()) {
            try {
                if (cardExists(connection_, card)) {
                    ShowNotice(QStringLiteral("此会员卡编号已存在！"), this);
                    // An existing number is cleared and the focus is held, so a duplicate cannot
                    // stay in the field.
                    mNoEdit->clear();
                    mNoEdit->setFocus();
                }
            } catch (const db::DbError& e) {
                ShowError(e.message(), this);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int> TmemberaddForm::discountOf(QLineEdit* edit) {
    // An empty or non-numeric entry falls back to 100. Anything outside 0…100, such as "150",
    // shows a notice, puts the focus on the field and returns nullopt, so the caller stops.
    const int discount = wholeNumberOr(edit->text(), 100);
    if (discount > 100 || discount < 0) {
        ShowNotice(QStringLiteral("折扣填写不正确"), this);
        edit->setFocus();
        return std::nullopt;
    }
    return discount;
}

void TmemberaddForm::saveBtnClick() {
    const QString card = mNoEdit->text().trimmed();
    // An empty card number is ignored without a message.
    if (card.isEmpty())
        return;
    const auto discount = discountOf(discountEdit);
    if (!discount)
        return;
    NewCard c;
    c.cardId = card;
    c.name = nameEdit->text();
    c.tel = telEdit->text();
    // std::max(1, …) turns an unreadable box (0) into 1, so the birthday always has a month and a
    // day.
    c.birthday = birthdayText(std::max(1, monthBox->number()), std::max(1, dayBox->number()));
    c.lunar = lunarBox->isChecked();
    c.addr = addrEdit->text();
    c.email = emailEdit->text();
    c.remark = remarkEdit->text();
    c.mtype = mtypeBox->currentText();
    c.discount = *discount;
    c.enddate = enddateEdit->date();
    c.valid = statusBox->isChecked();
    c.counted = countedBox->isChecked();
    c.count = wholeNumberOr(countEdit->text(), 0);
    try {
        // Today is passed as the date the card is entered.
        insertCard(connection_, c, Clock::today());
    } catch (const db::DbError& e) {
        // Everything typed stays for another try.
        ShowNotice(e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("会员卡资料录入保存成功"), this);
    emit cardsAdded();
    // Only the identity fields are cleared; level, discount, expiry, remark, status and counted
    // stay for the next card.
    for (QLineEdit* e : {mNoEdit, nameEdit, telEdit, addrEdit, emailEdit})
        e->clear();
    lunarBox->setChecked(false);
    // The birthday goes back to 1/1, the starting state of these boxes.
    monthBox->setNumber(1);
    dayBox->setNumber(1);
    mNoEdit->setFocus();
}

void TmemberaddForm::batchBtnClick() {
    bool startOk = false, endOk = false;
    const qint64 start = startEdit->text().trimmed().toLongLong(&startOk);
    const qint64 end = endEdit->text().trimmed().toLongLong(&endOk);
    // Start must be 0 or more and below end, so 5 to 5 or 10 to 3 is refused before anything is
    // stored.
    if (!startOk || !endOk || start < 0 || start >= end) {
        ShowNotice(QStringLiteral("填写不正确，请重新填写。"), this);
        return;
    }
    const auto discount = discountOf(batchDiscountEdit);
    if (!discount)
        return;
    NewCard c;
    c.remark = batchRemarkEdit->text();
    c.mtype = batchMtypeBox->currentText();
    c.discount = *discount;
    c.enddate = batchEnddateEdit->date();
    c.valid = batchStatusBox->isChecked();
    c.counted = batchCountedBox->isChecked();
    // Every card in the range shares these values; insertBatch gets the prefix, the range and the
    // number length separately.
    c.count = wholeNumberOr(batchCountEdit->text(), 0);
    BatchOutcome outcome;
    // The wait cursor shows from here until restore or return.
    WaitCursor wait;
    try {
        outcome = insertBatch(connection_, prefixEdit->text().trimmed(), start, end, lengthBox->currentText().toInt(),
                              c, Clock::today());
    } catch (const db::DbError& e) {
        // Restored before the message box, so the box does not show the wait cursor.
        wait.restore();
        ShowError(e.message(), this);
        return;
    }
    wait.restore();
    // Duplicate and Failed return without cardsAdded; Failed names the card number and the error
    // text.
    switch (outcome.result) {
    case BatchOutcome::Result::Duplicate:
        ShowNotice(QStringLiteral("编号重复，请重新设置"), this);
        return;
    case BatchOutcome::Result::Failed:
        ShowNotice(QStringLiteral("保存\"") + outcome.cardId + QStringLiteral("\"出错！") + u'\n' + outcome.error,
                   this);
        return;
    case BatchOutcome::Result::Stored:
        break;
    }
    // Reached only for Stored.
    emit cardsAdded();
    ShowNotice(QStringLiteral("成功批量录入"), this);
}

} // namespace shop::console
