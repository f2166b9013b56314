/*
 * Shows the other means of payment as painted icons in a one-row list. An event filter on the list
 * turns arrow keys into clamped moves and Enter into focus on "确定". "确定" stores the current item's
 * text, which is the means' label, and accepts. Showing the window again reselects the first item.
 */
#include "till/cloud/paymodeform.h"

#include "till/settle/payment.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// Side of every painted icon and of the list's icon size.
constexpr int kIcon = 64;

// A bank card: a blue card with a gold chip and a red stripe.
QIcon bankCardIcon() {
    // Filled transparent first, so the area outside the painted shapes stays clear.
    QPixmap pixmap(kIcon, kIcon);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // No pen: every shape is a fill without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    // The card body is 56 by 38 pixels, with rounded corners of 6.
    p.drawRoundedRect(QRectF(4, 14, 56, 38), 6, 6);
    p.setBrush(QColor(0xd6, 0x2d, 0x2d));
    // The stripe spans the card's full width, 8 pixels below its top.
    p.drawRect(QRectF(4, 22, 56, 7));
    p.setBrush(QColor(0xe8, 0xc2, 0x4a));
    // The chip sits low on the card's left side.
    p.drawRoundedRect(QRectF(11, 34, 13, 10), 2, 2);
    return QIcon(pixmap);
}

// WeChat Pay: a green tile with two speech bubbles.
QIcon weChatIcon() {
    // Painted the same way as the bank card icon.
    QPixmap pixmap(kIcon, kIcon);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0xad, 0x19));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    p.setBrush(Qt::white);
    // Two overlapping white ellipses make the larger and the smaller bubble.
    p.drawEllipse(QRectF(11, 15, 28, 22));
    p.drawEllipse(QRectF(26, 27, 26, 20));
    p.setBrush(QColor(0x1a, 0xad, 0x19));
    // Two eyes per bubble, painted in the tile's green so they read as holes.
    for (const QPointF& eye : {QPointF(19, 24), QPointF(30, 24), QPointF(34, 35), QPointF(44, 35)})
        p.drawEllipse(eye, 2.2, 2.2);
    return QIcon(pixmap);
}

} // namespace

TFrmPayMode::TFrmPayMode(bool weChat, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFrmPayMode"));
    setWindowTitle(QStringLiteral("支付方式选择"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 0);
    auto* prompt = new QLabel(QStringLiteral("请选择支付方式"), this);
    layout->addWidget(prompt);

    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // Icons run left to right and cannot be dragged out of place.
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setFlow(QListView::LeftToRight);
    ListView1->setMovement(QListView::Static);
    ListView1->setIconSize(QSize(kIcon, kIcon));
    ListView1->setGridSize(QSize(120, 100));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // 112 pixels leaves room for one row of 100-pixel grid cells.
    ListView1->setFixedHeight(112);
    // The item's text is the label that okBtnClick stores, so chosenLabel returns exactly
    // otherMeansLabel's text.
    ListView1->addItem(new QListWidgetItem(bankCardIcon(), otherMeansLabel(OtherMeans::BankCard)));
    // Without the shop's WeChat service the choice is the bank card alone.
    if (weChat)
        ListView1->addItem(new QListWidgetItem(weChatIcon(), otherMeansLabel(OtherMeans::WeChat)));
    // Arrow keys and Enter are handled in eventFilter before the list sees them.
    ListView1->installEventFilter(this);
    layout->addWidget(ListView1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    // Enter in the list only moves to "确定"; on the button it confirms.
    okBtn->setAutoDefault(true);
    // Cancel never becomes the default, so Enter cannot withdraw by accident.
    cancelBtn->setAutoDefault(false);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Three hint texts, each stretched equally across the bar.
    for (const char16_t* text : {u"按ESC退出", u"按箭头键 ← → 选择条目", u"按回车键确定选择"})
        status->addWidget(new QLabel(QString::fromUtf16(text), status), 1);
    layout->addWidget(status);

    connect(okBtn, &QPushButton::clicked, this, &TFrmPayMode::okBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // With a row already current, "确定" at once gives the bank card.
    ListView1->setCurrentRow(0);
    ListView1->setFocus();
    // At least 420 pixels wide, and fixed, so the list keeps one row.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void TFrmPayMode::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Repeated each time the window shows, so a reused dialog starts again at the bank card.
    ListView1->setCurrentRow(0);
    ListView1->setFocus();
}

bool TFrmPayMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int row = ListView1->currentRow();
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // Clamped at the first item: Left on row 0 stays on row 0. Up acts like Left.
            ListView1->setCurrentRow(std::max(0, row - 1));
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            // Clamped at the last item: with two items Right on row 1 stays there, and with only
            // the bank card every move stays on row 0.
            ListView1->setCurrentRow(std::min(ListView1->count() - 1, row + 1));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            okBtn->setFocus();
            // Making it the default lets the next Enter press it.
            okBtn->setDefault(true);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPayMode::okBtnClick() {
    const QListWidgetItem* item = ListView1->currentItem();
    // With no current item the label is empty, yet the dialog still accepts.
    chosen_ = item ? item->text() : QString();
    accept();
}

} // namespace shop::till
