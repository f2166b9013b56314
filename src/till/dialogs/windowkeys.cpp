/*
 * Gives a window first look at every key pressed in its controls. It does this with an event
 * filter installed on the whole application. The filter is a child of the window, so it is
 * destroyed with the window, and its destructor removes it from the application.
 */
#include "till/dialogs/windowkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace shop::till {

namespace {

class WindowKeyFilter final : public QObject {
public:
    WindowKeyFilter(QWidget* window, std::function<bool(QKeyEvent*)> handler)
        : QObject(window), window_(window), handler_(std::move(handler)) {
        qApp->installEventFilter(this);
    }
    ~WindowKeyFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses sent to widgets are offered; key releases and every other event pass
        // through untouched.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Keys of this window's own controls only, not while a window it opened is up.
        const QWidget* modal = QApplication::activeModalWidget();
        if (widget->window() != window_ || (modal && modal != window_))
            return false;
        // Returning true consumes the key, so the focused control never receives it.
        return handler_(static_cast<QKeyEvent*>(event));
    }

private:
    QWidget* window_;
    std::function<bool(QKeyEvent*)> handler_;
};

} // namespace

void windowKeys(QWidget* window, std::function<bool(QKeyEvent*)> handler) {
    new WindowKeyFilter(window, std::move(handler));
}

bool isEnterKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace shop::till
