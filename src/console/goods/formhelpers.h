// What the goods windows share: number fields that take only digits and the decimal point
// (typed or pasted), Enter moving to the next field, a check when a field is left, and the
// category list refilled each time it drops down.
#pragma once

#include "console/goods/goodscatalog.h"

#include <QComboBox>

#include <functional>

class QLineEdit;
class QWidget;

namespace shop::console {

// Digits and one decimal point; pasted text that is not such a number is refused whole.
void numberField(QLineEdit* edit);
// The text of a number field as a number; 0 when empty.
double fieldNumber(const QLineEdit* edit);


// Enter (or the keypad's Enter) in any child of `window` moves the focus on, as Tab does,
// except on push buttons and on the widgets in `keep` (which handle Enter themselves).
void enterMovesOn(QWidget* window, QList<QWidget*> keep = {});

// Runs `check` once after the owner leaves `edit` by Tab, Enter or a click elsewhere, once the
// focus has settled: not when the window is closing or the focus went to `cancel`, not while
// a message box takes the focus, and never inside itself.
void onLeave(QLineEdit* edit, QWidget* cancel, std::function<void()> check);

// The category list of a goods window: the categories of one kind, read again each time it
// drops down, with an empty first line for no category.
class CategoryBox : public QComboBox {
    Q_OBJECT
public:
    CategoryBox(GoodsCatalog& catalog, int c_type, QWidget* parent = nullptr);
    void refill();
    // Shows `name` (added to the list when it is no category of this kind, as older items may
    // carry one).
    void setCategory(const QString& name);
    QString category() const { return currentText(); }
    void showPopup() override;

private:
    GoodsCatalog& catalog_;
    int c_type_;
};

} // namespace shop::console
