// The keyboard map of the main window and the commands it starts.
#include "db/messages.h"
#include "platform/uiseam.h"
#include "till/keycodes.h"
#include "till/mainform.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace shop::till {

// Gives the first selected row of the basket list, or -1 when none is selected; callers read -1 as
// "no line".
int TmainForm::selectedRow() const {
    const QModelIndexList rows = ListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TmainForm::selectRow(int row) {
    // Any row outside the basket clears the selection. With three lines and row 2 selected,
    // SelectNext asks for 3 and clears it. With nothing selected, SelectPrevious asks for -2 and
    // clears, while SelectNext asks for 0 and selects the first line.
    if (row < 0 || row >= basket_->size()) {
        ListView->clearSelection();
        return;
    }
    ListView->selectRow(row);
    ListView->scrollTo(basket_->index(row, 0));
}

// A snapshot that matchKey reads to choose a command. A null event is allowed and counts as Alt
// not held.
KeyState TmainForm::keyState(const QKeyEvent* event) const {
    KeyState state;
    state.selectedRow = selectedRow();
    state.lineCount = basket_->size();
    state.saleStage = SaleStage;
    state.altHeld = event && (event->modifiers() & Qt::AltModifier);
    return state;
}

// The constructor installs this filter on the whole application, so it sees every event of every
// object. paymentFieldEvent is given each one before the type is checked.
bool TmainForm::eventFilter(QObject* watched, QEvent* event) {
    paymentFieldEvent(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys of this window only, and not while one of its modal windows is up.
        if (widget && widget->window() == this && !QApplication::activeModalWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The sale's own fields take Enter (and the pickers their keys) before the map.
            switch (saleFieldKey(widget, key)) {
            // Done means the field used the key and it stops here. Field sends the key on to the
            // widget without trying the map. Map falls through to the keyboard map.
            case FieldKey::Done:
                return true;
            case FieldKey::Field:
                return false;
            case FieldKey::Map:
                break;
            }
            if (handleKey(key))
                return true;
        }
    }
    // Keys that were not taken, and every event that is not a key press, go on as usual.
    return QMainWindow::eventFilter(watched, event);
}

bool TmainForm::handleKey(QKeyEvent* event) {
    // A code of 0 means the key has no code to match, so it is left to the focused field.
    const int code = windowsKeyCode(*event);
    if (code == 0)
        return false;
    // The quantity, points and discount shortcuts can be set by the shop, so they come from the
    // settings file and are not fixed codes.
    const ShortcutCodes shortcuts{settings_.shuliangK, settings_.jifenK, settings_.dazheK};
    const KeyAction action = matchKey(code, keyState(event), shortcuts);
    // A command knows it came from the keyboard (the view password's box says so).
    const bool outer = fromKeyboard_;
    // The old value is saved and put back, so once the command returns the flag is as it was.
    // Commands started from the menu or the buttons call runAction directly and see it false.
    fromKeyboard_ = true;
    // True uses up the key; false lets it reach the focused widget.
    const bool done = action != KeyAction::None && runAction(action);
    fromKeyboard_ = outer;
    return done;
}

// Shared by the keyboard map, the menus and the buttons. Only handleKey uses the result: true
// means the command took the key.
bool TmainForm::runAction(KeyAction action) {
    switch (action) {
    case KeyAction::SelectPrevious:
        selectRow(selectedRow() - 1);
        return true;
    case KeyAction::SelectNext:
        selectRow(selectedRow() + 1);
        return true;
    case KeyAction::FocusCash:
        // While paying, Enter in a payment field is that field's own.
        if (paymentFieldHasFocus())
            return false;
        receivemoneyEdit->setFocus();
        return true;
    case KeyAction::Settle:
        printBtnClick();
        return true;
    case KeyAction::PrintLast:
        printPreBtnClick();
        return true;
    case KeyAction::FocusCard:
        cardNoEdit->setFocus();
        return true;
    case KeyAction::DeleteLine:
        return DeleteLine();
    case KeyAction::GoodsQuery:
        openGoodsQuery();
        return true;
    case KeyAction::ChangeQuantity:
        ChangeQuantity();
        return true;
    case KeyAction::OrderDiscount:
        OpenDiscount(true);
        return true;
    case KeyAction::LineDiscount:
        OpenDiscount(false);
        return true;
    case KeyAction::SalesPerson:
        openSalesForm();
        return true;
    case KeyAction::DailySummary:
        // The key counts as used even when the password is refused or cancelled.
        if (askViewPassword())
            openDailySummary();
        return true;
    case KeyAction::OpenDrawer:
        OpenCashDrawer();
        return true;
    case KeyAction::Settings:
        ToolButton2Click();
        return true;
    case KeyAction::MemberCard:
        openMemberCard();
        return true;
    case KeyAction::Birthdays:
        openBirthdays();
        return true;
    case KeyAction::Help:
        openHelp();
        return true;
    case KeyAction::LockScreen:
        openLockScreen();
        return true;
    case KeyAction::HoldSale:
        // With an empty basket the key is not used and goes on to the focused field. Answering no
        // to the question still uses it up.
        if (basket_->isEmpty())
            return false;
        if (ui::seam().message(this, ui::MessageKind::Question, QStringLiteral("提示"),
                               QStringLiteral("是否进行挂单操作？")))
            HoldSale();
        return true;
    case KeyAction::RecallSale:
        RecallSale();
        return true;
    case KeyAction::Returns:
        ToolButton5Click();
        return true;
    case KeyAction::CashBox:
        ToolButton13Click();
        return true;
    case KeyAction::Handover:
        zhuxiaoClick();
        return true;
    default:
        // Commands whose windows are not part of this till build go on to the focused field.
        return false;
    }
}

} // namespace shop::till
