// The console's ribbon: tabs of button groups over the pages. Built from a table of tabs,
// groups and buttons; each button runs its command when clicked.
#pragma once

#include <QTabWidget>

#include <functional>

class QMenu;
class QToolButton;

namespace shop::console {

struct RibbonButton {
    QString tab;
    QString group;
    QString text;
    std::function<void()> command;
};

class Ribbon : public QTabWidget {
    Q_OBJECT
public:
    explicit Ribbon(const QList<RibbonButton>& buttons, QWidget* parent = nullptr);

    QToolButton* button(const QString& text) const;
    QList<QToolButton*> buttons() const;
    // The titles of the groups on `tab`, in order.
    QStringList groups(const QString& tab) const;
    // The buttons of a group, in order.
    QStringList groupButtons(const QString& tab, const QString& group) const;
    void showTab(const QString& tab);
    QString currentTab() const;

    // The application menu at the ribbon's corner ("退出").
    QToolButton* menuBtn;
    QMenu* appMenu;
};

} // namespace shop::console
