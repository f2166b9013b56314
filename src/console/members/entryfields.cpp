/*
 * Shared input behaviour for the member windows: an event filter that turns Enter into Tab, a
 * helper that limits number fields, a month/day combo that keeps its text inside 1…last, and a
 * card-level combo that reads table mtype and copies the chosen level's mrate into a discount
 * field. Both combos work through QComboBox overrides. LevelBox keeps the connection by reference,
 * so the connection must outlive it.
 */
#include "console/members/entryfields.h"

#include "console/members/memberrecords.h"
#include "db/messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace shop::console {

namespace {

class EnterMover : public QObject {
public:
    using QObject::QObject;

protected:
    // Everything but Enter returns false, so other keys reach the field. Returning true swallows
    // the Enter, so neither the field nor the dialog's default button sees it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->window())
            return false;
        // A list that is open takes its Enter itself.
        if (auto* box = qobject_cast<QComboBox*>(widget); box && box->view() && box->view()->isVisible())
            return false;
        // What Tab does: the next field in the window's order.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The Tab passes through this same filter again. It is not Enter, so it goes on to the
        // widget's own Tab handling, which moves the focus.
        QCoreApplication::sendEvent(widget, &tab);
        return true;
    }
};

} // namespace

// Only widgets that already exist get the filter, so call this after the window's fields are
// built. The mover is a child of window and is deleted with it.
void enterMovesOn(QWidget* window) {
    auto* mover = new EnterMover(window);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Checkboxes are matched by class name because QAbstractButton also covers push buttons,
        // which keep their Enter.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w) ||
            (qobject_cast<QAbstractButton*>(w) && w->inherits("QCheckBox")))
            w->installEventFilter(mover);
    }
}

// The validator is parented to edit, so it lives as long as the field. With point, "12.5" and
// "12." pass but "1.2.3" does not.
void digitsOnly(QLineEdit* edit, int length, bool point) {
    edit->setMaxLength(length);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(point ? QStringLiteral("\\d*\\.?\\d*") : QStringLiteral("\\d*")), edit));
}

BirthdayBox::BirthdayBox(int last, bool allowEmpty, QWidget* parent)
    : QComboBox(parent), last_(last), allowEmpty_(allowEmpty) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= last; ++i)
        addItem(QString::number(i));
    lineEdit()->setMaxLength(2);
    // An allowEmpty box starts empty; any other box starts at 1.
    setNumber(allowEmpty ? 0 : 1);
}

int BirthdayBox::number() const {
    bool ok = false;
    // Typed text counts, not only the chosen item: "07" gives 7, while "13" in a month box (last
    // 12) or "x" gives 0.
    const int value = currentText().trimmed().toInt(&ok);
    return ok && value >= 1 && value <= last_ ? value : 0;
}

void BirthdayBox::setNumber(int value) {
    if (value >= 1 && value <= last_) {
        // Item i-1 holds the number i, so the index follows from the value. The edit text is set
        // as well, so the editable field shows it.
        setCurrentIndex(value - 1);
        setEditText(QString::number(value));
    } else {
        setCurrentIndex(-1);
        setEditText(QString());
    }
}

void BirthdayBox::focusOutEvent(QFocusEvent* event) {
    const QString text = currentText().trimmed();
    // The box is corrected only when it is left. In a day box with last 31, "32" becomes 1. An
    // empty box becomes 1 unless allowEmpty.
    if (!(text.isEmpty() && allowEmpty_) && number() == 0)
        setNumber(1);
    QComboBox::focusOutEvent(event);
}

QString birthdayOf(const BirthdayBox* month, const BirthdayBox* day) {
    if (month->number() == 0 || day->number() == 0)
        return {};
    return birthdayText(month->number(), day->number());
}

LevelBox::LevelBox(db::Connection& connection, QLineEdit* discount, QWidget* parent)
    : QComboBox(parent), connection_(connection), discount_(discount) {
    reload();
    // No level is selected at first. activated fires only on a user choice, so filling the list
    // does not touch the discount.
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, &LevelBox::chosen);
}

void LevelBox::reload() {
    const QString shown = currentText();
    // Signals are blocked so that clearing and refilling report no index changes. The text shown
    // before is selected again if it is still a level; otherwise nothing is selected. On a
    // database error, the rows read so far stay.
    blockSignals(true);
    clear();
    try {
        db::Query q(connection_);
        q.setSql(QStringLiteral("select mtype from mtype order by type_id"));
        q.open();
        for (; !q.eof(); q.next())
            addItem(q.value(0).toString());
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    setCurrentIndex(findText(shown));
    blockSignals(false);
}

void LevelBox::showPopup() {
    // Reading before opening shows levels added elsewhere since the last read.
    reload();
    QComboBox::showPopup();
}

void LevelBox::keyPressEvent(QKeyEvent* event) {
    // Only Enter (moving on) and opening the list get through.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab || event->key() == Qt::Key_F4 ||
        ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Ignored keys go to the parent, so typing or the plain arrow keys cannot change the level.
    event->ignore();
}

void LevelBox::chosen(int index) {
    if (index < 0)
        return;
    try {
        const QVariant rate = connection_.scalar(QStringLiteral("select mrate from mtype where mtype=:m"),
                                                 {{QStringLiteral("m"), itemText(index)}});
        // An invalid result leaves the discount as it is; a null mrate empties it.
        if (rate.isValid() && discount_) {
            discount_->setText(rate.isNull() ? QString() : QString::number(rate.toInt()));
            discount_->setFocus();
        }
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

} // namespace shop::console
