/*
 * Builds the fixed-size about dialog. It shows a standard information icon, a bold title at one
 * and a half times the normal size, a wrapped description, the version and the shop id in a
 * read-only field, and an OK button that accepts.
 */
#include "console/shell/aboutform.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace shop::console {

TaboutForm::TaboutForm(const QString& versionstr, const QString& shopId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TaboutForm"));
    setWindowTitle(QStringLiteral("关于软件"));
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    titleLbl = new QLabel(QStringLiteral("店铺会员管理系统"), this);
    QFont big = titleLbl->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    titleLbl->setFont(big);
    descriptionLbl = new QLabel(
        QStringLiteral(
            "本系统适用于美容、餐饮、服装、会所、音像、汽车服务、健身等行业。集成条码标签打印功能，支持条码扫描枪，"
            "POS小票打印机，钱箱，顾客显示屏。安装在普通电脑上即可构建一套灵活、低成本的会员管理系统。"),
        this);
    descriptionLbl->setWordWrap(true);
    descriptionLbl->setMinimumWidth(380);
    versionLbl = new QLabel(QStringLiteral("版本：") + versionstr, this);
    shopIdEdit = new QLineEdit(shopId, this);
    // Read-only lets the id be selected and copied but not changed.
    shopIdEdit->setReadOnly(true);
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setDefault(true);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The icon spans the three top rows in column 0, and column 2 takes the extra width.
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(titleLbl, 0, 1, 1, 2);
    layout->addWidget(descriptionLbl, 1, 1, 1, 2);
    layout->addWidget(versionLbl, 2, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("店铺ID："), this), 3, 1);
    layout->addWidget(shopIdEdit, 3, 2);
    layout->addWidget(okBtn, 4, 2, Qt::AlignRight);
    layout->setColumnStretch(2, 1);
    // Fixed at the size the layout asks for, after every widget is placed, so the dialog cannot be
    // resized.
    setFixedSize(sizeHint());
}

} // namespace shop::console
