/*
 * Shows one category's name, default rate and kind (goods or service) and saves them through
 * GoodsCatalog::saveCategory. With class_id 0 it adds: after each save the fields clear and the
 * window stays open for another. A nonzero id updates that row and closes. saved_ runs after every
 * successful save, before the window decides whether to close.
 */
#include "console/goods/classform.h"

#include "db/messages.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

TclassFrm::TclassFrm(GoodsCatalog& catalog, const GoodsCatalog::Category& existing, std::function<void()> saved,
                     QWidget* parent)
    : QDialog(parent), catalog_(catalog), classId_(existing.class_id), saved_(std::move(saved)) {
    setObjectName(QStringLiteral("classFrm"));
    setWindowTitle(classId_ == 0 ? QStringLiteral("增加类别") : QStringLiteral("编辑类别"));
    nameEdit = new QLineEdit(existing.class_name, this);
    nameEdit->setMaxLength(50);
    rateEdit = new QLineEdit(this);
    auto* validator = new QDoubleValidator(0, 1e9, 4, rateEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    rateEdit->setValidator(validator);
    if (classId_ != 0)
        rateEdit->setText(QString::number(existing.add_rate));
    typeBox = new QComboBox(this);
    typeBox->addItems({QStringLiteral("该类别属于商品分类"), QStringLiteral("该类别属于服务分类")});
    // c_type 1 selects the second entry (service); any other value shows goods. Saving writes back
    // the index, so 0 or 1.
    typeBox->setCurrentIndex(existing.c_type == 1 ? 1 : 0);
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    saveBtn->setAutoDefault(false);
    cancelBtn->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("类别名称："), nameEdit);
    form->addRow(QStringLiteral("默认积分比例："), rateEdit);
    form->addRow(QString(), typeBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(saveBtn, &QPushButton::clicked, this, &TclassFrm::saveBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TclassFrm::saveBtnClick() {
    const QString name = nameEdit->text().trimmed();
    // An empty name is ignored with no message.
    if (name.isEmpty())
        return;
    bool ok = false;
    double rate = QLocale::c().toDouble(rateEdit->text().trimmed(), &ok);
    // A blank rate does not parse and is saved as 0.
    if (!ok)
        rate = 0;
    try {
        catalog_.saveCategory({classId_, name, rate, typeBox->currentIndex()});
    } catch (const db::DbError& e) {
        ShowNotice(QStringLiteral("类别编辑错误") + u'\n' + e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("已保存类别：") + name, this);
    nameEdit->clear();
    rateEdit->clear();
    if (saved_)
        saved_();
    // A new category keeps the window open with the focus on the name; an edited one closes.
    if (classId_ != 0)
        accept();
    else
        nameEdit->setFocus();
}

} // namespace shop::console
