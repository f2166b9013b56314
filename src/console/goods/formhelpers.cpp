/*
 * Implements the shared window helpers with two event filters and a combo box. EnterFilter turns
 * Enter into a Tab key press for a window's widgets. LeaveFilter defers a field's check to the
 * next turn of the event loop after its focus leaves. CategoryBox rebuilds its list from
 * GoodsCatalog on each drop-down and keeps the text shown.
 */
#include "console/goods/formhelpers.h"

#include "db/messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace shop::console {

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QWidget* window, QList<QWidget*> keep) : QObject(window), window_(window), keep_(std::move(keep)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Buttons keep Enter as a press, widgets in keep_ handle it themselves, and children that
        // sit in another top-level window are left alone.
        if (!widget || qobject_cast<QAbstractButton*>(widget) || keep_.contains(widget) || widget->window() != window_)
            return false;
        // An open drop-down keeps Enter to pick its entry.
        if (auto* box = qobject_cast<QComboBox*>(widget); box && box->view() && box->view()->isVisible())
            return false;
        // The Tab is sent to the widget itself, so it moves the focus as a typed Tab would;
        // returning true drops the Enter.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(widget, &tab);
        return true;
    }

private:
    QWidget* window_;
    QList<QWidget*> keep_;
};

class LeaveFilter : public QObject {
public:
    LeaveFilter(QLineEdit* edit, QWidget* cancel, std::function<void()> check)
        : QObject(edit), edit_(edit), cancel_(cancel), check_(std::move(check)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A focus loss caused only by a window switch or a popup is ignored, and running_ stops a
        // check that moves the focus itself from starting again.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || running_)
            return false;
        QPointer<QLineEdit> edit = edit_;
        // The check runs on the next turn of the event loop, after the focus has moved, so
        // focusWidget shows where it went; the QPointer ends it if the edit was deleted meanwhile.
        QTimer::singleShot(0, edit_, [this, edit] {
            if (!edit || !edit->window()->isVisible() || running_)
                return;
            QWidget* now = QApplication::focusWidget();
            // Moving to cancel skips the check, so the window can close without complaint.
            if (cancel_ && now == cancel_)
                return;
            running_ = true;
            check_();
            running_ = false;
        });
        return false;
    }

private:
    QLineEdit* edit_;
    QPointer<QWidget> cancel_;
    std::function<void()> check_;
    bool running_ = false;
};

} // namespace

// Up to 12 integer digits and up to 6 decimals, with no sign, so negatives cannot be typed. "" and
// "." are accepted; fieldNumber reads both as 0.
void numberField(QLineEdit* edit) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,6})?")), edit));
}

double fieldNumber(const QLineEdit* edit) {
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? value : 0;
}

void enterMovesOn(QWidget* window, QList<QWidget*> keep) {
    auto* filter = new EnterFilter(window, std::move(keep));
    // Only children that exist now get the filter; widgets created later keep plain Enter. The
    // filter's parent is window, so it lives as long as the window.
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(filter);
}

void onLeave(QLineEdit* edit, QWidget* cancel, std::function<void()> check) {
    edit->installEventFilter(new LeaveFilter(edit, cancel, std::move(check)));
}

CategoryBox::CategoryBox(GoodsCatalog& catalog, int c_type, QWidget* parent)
    : QComboBox(parent), catalog_(catalog), c_type_(c_type) {
    refill();
}

// The current text is kept across the rebuild, and signals are blocked so clearing and refilling
// emit no change signals. After a database error the list holds the empty line plus the kept name.
void CategoryBox::refill() {
    const QString keep = currentText();
    blockSignals(true);
    clear();
    addItem(QString());
    try {
        for (const GoodsCatalog::Category& c : catalog_.categories(c_type_))
            addItem(c.class_name);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    setCategory(keep);
    blockSignals(false);
}

void CategoryBox::setCategory(const QString& name) {
    int index = findText(name, Qt::MatchExactly);
    // A name not in the list, such as a category an older item carries, is appended so it can
    // still be shown; empty text matches the first line.
    if (index < 0) {
        addItem(name);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

void CategoryBox::showPopup() {
    refill();
    QComboBox::showPopup();
}

} // namespace shop::console
