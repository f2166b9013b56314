/*
 * Builds a tab widget from a flat table of buttons. Each new tab name makes a page holding one
 * horizontal row. Each new tab/group pair makes a titled frame in that row, and each entry adds a
 * tool button to its group. Frames and buttons get their group title and text as object names,
 * which the lookups below search by. Tabs appear in the order their first entry appears in the
 * table.
 */
#include "console/shell/ribbon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {

// A picture for each button from the desktop's own icons, so the ribbon reads at a glance.
QIcon iconFor(const QStyle* style, const QString& text) {
    static const QHash<QString, QStyle::StandardPixmap> pictures = {
        {QStringLiteral("会员浏览"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("会员录入"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("短信群发"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("积分设置"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("商品浏览"), QStyle::SP_FileDialogListView},
        {QStringLiteral("商品查询"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("商品录入"), QStyle::SP_FileIcon},
        {QStringLiteral("时段价格"), QStyle::SP_BrowserReload},
        {QStringLiteral("服务管理"), QStyle::SP_DirIcon},
        {QStringLiteral("日统计"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("月统计"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("年统计"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("库存统计"), QStyle::SP_FileDialogListView},
        {QStringLiteral("选项设置"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("用户管理"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("销售人员"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("条码打印"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("关于软件"), QStyle::SP_MessageBoxQuestion},
        {QStringLiteral("升级更新"), QStyle::SP_ArrowUp},
        {QStringLiteral("增值服务"), QStyle::SP_DialogApplyButton},
    };
    // Any text missing from the table gets the plain file icon.
    return style->standardIcon(pictures.value(text, QStyle::SP_FileIcon));
}

} // namespace

Ribbon::Ribbon(const QList<RibbonButton>& buttons, QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("ribbon"));
    setDocumentMode(true);
    // Both hashes exist only while building. They map a tab name, or a "tab/group" key, to the row
    // that receives its frames or buttons.
    QHash<QString, QHBoxLayout*> tabRows;
    QHash<QString, QHBoxLayout*> groupRows;
    for (const RibbonButton& b : buttons) {
        QHBoxLayout* row = tabRows.value(b.tab);
        if (!row) {
            auto* page = new QWidget(this);
            page->setObjectName(b.tab);
            row = new QHBoxLayout(page);
            row->setContentsMargins(4, 2, 4, 2);
            row->setSpacing(2);
            // The stretch is added first and every frame is inserted just before it, at count() -
            // 1. Groups therefore pack to the left in table order with the spare width on the
            // right. After two frames the row holds frame, frame, stretch, and a third frame goes
            // in at index 2.
            row->addStretch();
            addTab(page, b.tab);
            tabRows.insert(b.tab, row);
        }
        // The key joins tab and group, so a group title used on two tabs makes two frames: group
        // "X" on tabs "A" and "B" gives the keys "A/X" and "B/X".
        const QString groupKey = b.tab + u'/' + b.group;
        QHBoxLayout* group = groupRows.value(groupKey);
        if (!group) {
            auto* frame = new QFrame(widget(count() - 1));
            frame->setObjectName(b.group);
            frame->setFrameShape(QFrame::StyledPanel);
            auto* column = new QVBoxLayout(frame);
            column->setContentsMargins(4, 2, 4, 0);
            column->setSpacing(0);
            group = new QHBoxLayout;
            group->setSpacing(2);
            // The button row gets stretch factor 1, so the extra height goes to it and the title
            // label stays at the bottom of the frame.
            column->addLayout(group, 1);
            auto* title = new QLabel(b.group, frame);
            title->setAlignment(Qt::AlignCenter);
            title->setEnabled(false);
            column->addWidget(title);
            row->insertWidget(row->count() - 1, frame);
            groupRows.insert(groupKey, group);
        }
        // The button is made without a parent; adding it to the group layout places it in that
        // group's frame.
        auto* button = new QToolButton;
        button->setObjectName(b.text);
        button->setText(b.text);
        button->setIcon(iconFor(style(), b.text));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumWidth(64);
        group->addWidget(button);
        // An entry without a command still gets a button, which does nothing when clicked.
        if (b.command)
            connect(button, &QToolButton::clicked, this, b.command);
    }

    menuBtn = new QToolButton(this);
    menuBtn->setText(QStringLiteral("菜单"));
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    menuBtn->setAutoRaise(true);
    // The menu starts empty here; the button only opens it as a popup from the ribbon's top-left
    // corner.
    appMenu = new QMenu(menuBtn);
    menuBtn->setMenu(appMenu);
    setCornerWidget(menuBtn, Qt::TopLeftCorner);
    // The fixed vertical policy keeps the ribbon at its own height while the pages below take the
    // rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QToolButton* Ribbon::button(const QString& text) const {
    // Searches all descendants by object name (the button text). It returns null when no button
    // has that text, and one match when several do.
    return findChild<QToolButton*>(text);
}

QList<QToolButton*> Ribbon::buttons() const {
    // Searches tab pages only. menuBtn is a child of the ribbon itself, not of a page, so it is
    // never in this list.
    QList<QToolButton*> all;
    for (int i = 0; i < count(); ++i)
        all += widget(i)->findChildren<QToolButton*>();
    return all;
}

QStringList Ribbon::groups(const QString& tab) const {
    QStringList titles;
    for (int i = 0; i < count(); ++i) {
        if (tabText(i) != tab)
            continue;
        // Only frames that are direct children of the page count, and their object names are the
        // group titles. Tabs sharing a name add their titles one after another.
        for (const QFrame* frame : widget(i)->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            titles.append(frame->objectName());
    }
    return titles;
}

QStringList Ribbon::groupButtons(const QString& tab, const QString& group) const {
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        if (tabText(i) != tab)
            continue;
        // The frame is looked up by group title among the page's direct children. A group that is
        // not on the tab gives an empty list.
        const QFrame* frame = widget(i)->findChild<QFrame*>(group, Qt::FindDirectChildrenOnly);
        if (!frame)
            continue;
        for (const QToolButton* b : frame->findChildren<QToolButton*>())
            texts.append(b->text());
    }
    return texts;
}

void Ribbon::showTab(const QString& tab) {
    // When several tabs share a name, the last one becomes current. An unknown name leaves the
    // current tab as it is.
    for (int i = 0; i < count(); ++i) {
        if (tabText(i) == tab)
            setCurrentIndex(i);
    }
}

QString Ribbon::currentTab() const {
    // With no tabs currentIndex() is -1, and the result is an empty string.
    return currentIndex() < 0 ? QString() : tabText(currentIndex());
}

} // namespace shop::console
