// Keys of a whole window: every key pressed in any of its controls is offered to `handler`
// first (the window "sees every key before the focused field"); true takes the key.
#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace shop::till {

void windowKeys(QWidget* window, std::function<bool(QKeyEvent*)> handler);

// Enter on the main keys or the numeric pad.
bool isEnterKey(const QKeyEvent* event);

} // namespace shop::till
