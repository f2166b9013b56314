#include "till/settings/shortcutkey.h"

#include "till/keycodes.h"

#include <QKeyEvent>

namespace shop::till {

namespace {

// Keys the sale's own fields type or act on: a shortcut on one of them would take it away from
// the barcode, card and payment fields.
bool typedInSaleFields(int code, const QString& label) {
    if (code == vk::Back || code == vk::Return || code == vk::Space || code == vk::Decimal)
        return true;
    if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9)
        return true;
    if (label.size() != 1)
        return false;
    const QChar c = label.at(0);
    return c.isLetterOrNumber() || c == u'.' || c.isSpace();
}

} // namespace

ShortcutPress shortcutPress(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return {};
    default:
        break;
    }
    ShortcutPress press;
    press.verdict = ShortcutPress::Verdict::Refuse;
    // A key held with Ctrl or Alt is not one key; the till matches single keys.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return press;
    const int code = windowsKeyCode(event);
    const QString typed = event.text();
    const QString label = keyCodeLabel(code, typed.size() == 1 && typed.at(0).isPrint() ? typed : QString());
    if (code == 0 || label.isEmpty() || typedInSaleFields(code, label))
        return press;
    press.verdict = ShortcutPress::Verdict::Take;
    press.code = code;
    press.label = label;
    return press;
}

QString shortcutRefusedMessage() {
    return QStringLiteral("这个键不能作快捷键：数字、字母、小数点、空格、回车和退格键用于输入商品和金额，"
                          "其他没有字符的键也不能用。请按F5～F12或小键盘的+、-、*、/等键。");
}

} // namespace shop::till
