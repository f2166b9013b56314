// The floating icon: a small always-on-top picture that stands for the hidden till. A double
// click brings the till back; the right button offers "显示收银窗口" and "退出"; the mouse drags it.
#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QMenu;

namespace shop::till {

class TtopForm : public QWidget {
    Q_OBJECT
public:
    // `menu`: the tray icon's menu, shown on a right click.
    explicit TtopForm(QMenu* menu);
    ~TtopForm() override;

    // The icon's place: `top`/`left` of the settings file, else 50 pixels from the top and 50
    // from the right edge of a screen `screenWidth` wide.
    static QPoint placeFor(int top, std::optional<int> left, int screenWidth);

    QLabel* picture;
    // The menu of the right button.
    QMenu* menu() const { return menu_; }

signals:
    // A double click: show the till (the icon has hidden itself and saved its place).
    void showTill();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* menu_;
    QPoint grab_;
    bool dragging_ = false;
};

} // namespace shop::till
