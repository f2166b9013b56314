// Which key a shortcut field of the settings window takes: the key's Windows code and the label
// the field shows ("F5".."F12" by name, other keys by the character they type).
#pragma once

#include <QString>

class QKeyEvent;

namespace shop::till {

struct ShortcutPress {
    enum class Verdict {
        Take,   // the field shows `label` and remembers `code`
        Refuse, // not a key a shortcut can be: the field stays as it was, the cashier is told why
        PassOn, // not the field's: Tab moves on, Escape closes the window, a modifier waits
    };
    Verdict verdict = Verdict::PassOn;
    int code = 0;
    QString label;
};

ShortcutPress shortcutPress(const QKeyEvent& event);

// What a refused key is told.
QString shortcutRefusedMessage();

} // namespace shop::till
