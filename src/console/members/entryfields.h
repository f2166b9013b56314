// Pieces the member windows share: Enter moving on to the next field, the card level list that
// fills the discount, the birthday boxes and the filters of the number boxes.
#pragma once

#include "db/connection.h"

#include <QComboBox>
#include <QObject>

class QLineEdit;
class QWidget;

namespace shop::console {

// Enter in any one-line field (or list) of `window` moves the focus to the next field.
void enterMovesOn(QWidget* window);

// Only digits (and, with `point`, one decimal point) can be typed; at most `length` characters.
void digitsOnly(QLineEdit* edit, int length, bool point = false);

// A month or day list (1 … `last`) whose text is at most two characters; leaving it with more
// than `last` or with something that is no number puts it back to 1. `allowEmpty` keeps an
// empty box empty (a member without a birthday).
class BirthdayBox : public QComboBox {
    Q_OBJECT
public:
    BirthdayBox(int last, bool allowEmpty, QWidget* parent = nullptr);
    // The number chosen; 0 when empty.
    int number() const;
    void setNumber(int value); // 0 empties it

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    int last_;
    bool allowEmpty_;
};

// The birthday text of two boxes, empty unless both hold a number.
QString birthdayOf(const BirthdayBox* month, const BirthdayBox* day);

// The card level list: the names of table mtype, read again each time the list opens. Choosing a
// level puts its mrate into `discount` and moves the focus there. Typing is refused.
class LevelBox : public QComboBox {
    Q_OBJECT
public:
    LevelBox(db::Connection& connection, QLineEdit* discount, QWidget* parent = nullptr);
    void reload();
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chosen(int index);

    db::Connection& connection_;
    QLineEdit* discount_;
};

} // namespace shop::console
