/*
 * The settings page: a shop group and an options group that edit the current row of the TDM's
 * shopInfo and settingTbl, plus the maintenance box. settingSheetShow runs on every show and after
 * each reloaded signal. It drops pending edits, refreshes both tables, makes sure each has a
 * current row and fills the boxes. Each save button writes back through edit, setField and post,
 * and cancels on a DbError. The extra receipt text lives in a file in the shop folder, while
 * runchk changes the autostart entry as soon as it is clicked.
 */
#include "console/maintenance/settingpage.h"

#include "console/maintenance/maintenancebox.h"
#include "console/shell/consoledm.h"
#include "db/dberror.h"
#include "db/messages.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

namespace shop::console {

namespace {

const QString kExtraTextName = QStringLiteral("小票自定义.txt");

// A row of a label, a box and the words after it ("库存数量小于 [  ] 时提示").
QWidget* boxBetween(QWidget* box, const QString& before, const QString& after, QWidget* parent) {
    // The box is reparented into the row, which also gives an owner to the boxes created without a
    // parent.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!before.isEmpty())
        layout->addWidget(new QLabel(before, row));
    box->setParent(row);
    layout->addWidget(box);
    if (!after.isEmpty())
        layout->addWidget(new QLabel(after, row));
    // The stretch keeps the label, box and words packed to the left.
    layout->addStretch();
    return row;
}

// Digits only; an empty box stores NULL.
QVariant digitsValue(const QLineEdit* box) {
    // Leading zeros are dropped, so "0012" is stored as 12. The nine-digit validator keeps the
    // value far inside the range of a long long.
    return box->text().isEmpty() ? QVariant() : QVariant(box->text().toLongLong());
}

QString numberText(const QVariant& value) {
    // A NULL field shows as an empty box, matching digitsValue.
    return value.isNull() ? QString() : QString::number(value.toLongLong());
}

// An empty table gets an inserted row, left in insert state until a save posts it. Otherwise the
// first row is made current when none is.
void ensureRow(Dataset& table) {
    table.ensureOpen();
    if (table.rowCount() == 0)
        table.insert();
    else if (table.current() < 0)
        table.setCurrent(0);
}

} // namespace

QString loadExtraReceiptText(const QString& folder) {
    QString text;
    // readTextFile's result is not checked; the text starts empty.
    readTextFile(QDir(folder).filePath(kExtraTextName), text);
    return text;
}

bool saveExtraReceiptText(const QString& folder, const QString& text) {
    // The text is written beside the file and renamed on commit, so a failed write leaves the old
    // text in place.
    QSaveFile file(QDir(folder).filePath(kExtraTextName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

bool isStorablePassword(const QString& password) {
    // Every character must fit in one byte (code 255 or less). Chinese characters are refused, and
    // an empty password passes.
    for (QChar c : password)
        if (c.unicode() > 255)
            return false;
    return true;
}

SettingPage::SettingPage(TDM& dm, AutoStart autoStart, QWidget* parent)
    : QWidget(parent), dm_(dm), autoStart_(std::move(autoStart)) {
    setObjectName(QStringLiteral("settingSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildShopGroup());
    layout->addWidget(buildOptionsGroup());
    maintenance = new MaintenanceBox(dm_, this);
    // After a restore or a data clear, the boxes are filled again from the reread tables.
    connect(maintenance, &MaintenanceBox::reloaded, this, &SettingPage::settingSheetShow);
    layout->addWidget(maintenance);
    layout->addStretch();
}

QGroupBox* SettingPage::buildShopGroup() {
    auto* group = new QGroupBox(QStringLiteral("店铺信息"), this);
    DBEdit1 = new QLineEdit(group);
    DBEdit4 = new QLineEdit(group);
    DBEdit5 = new QLineEdit(group);
    for (QLineEdit* box : {DBEdit1, DBEdit4, DBEdit5}) {
        box->setMaxLength(32);
        box->setMinimumWidth(320);
    }
    usertxt = new QPlainTextEdit(group);
    usertxt->setTabChangesFocus(true);
    usertxt->setMinimumSize(320, 90);
    shopsaveBtn = new QPushButton(QStringLiteral("保存设置"), group);
    connect(shopsaveBtn, &QPushButton::clicked, this, &SettingPage::shopsaveBtnClick);

    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("店铺名称:"), DBEdit1);
    form->addRow(QStringLiteral("小票标题:"), DBEdit4);
    form->addRow(QStringLiteral("小票下方欢迎词:"), DBEdit5);
    form->addRow(QStringLiteral("附加打印文本："), usertxt);
    form->addRow(QString(), shopsaveBtn);
    return group;
}

QGroupBox* SettingPage::buildOptionsGroup() {
    auto* group = new QGroupBox(QStringLiteral("系统选项"), this);
    // One validator, owned by the group, serves both number boxes. It allows up to nine digits,
    // and an empty box is allowed.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), group);
    lowWarningEdit = new QLineEdit;
    lowWarningEdit->setValidator(digits);
    lowWarningEdit->setFixedWidth(70);
    DBEdit6 = new QLineEdit;
    DBEdit6->setValidator(digits);
    DBEdit6->setFixedWidth(70);
    cxDBSpinEdit1 = new QSpinBox;
    // 0 to 100 in steps of 5.
    cxDBSpinEdit1->setRange(0, 100);
    cxDBSpinEdit1->setSingleStep(5);
    cxDBSpinEdit1->setFixedWidth(80);
    zeromsgChk = new QCheckBox(QStringLiteral("收银时如果负库存弹出提示"), group);
    runchk = new QCheckBox(QStringLiteral("收银台随Windows启动"), group);
    viewneedpswChk = new QCheckBox(QStringLiteral("前台查看日小结需要密码："), group);
    ViewpswEdit = new QLineEdit;
    ViewpswEdit->setMaxLength(15);
    ViewpswEdit->setFixedWidth(160);
    // Shown only while viewneedpswChk is checked.
    ViewpswEdit->setVisible(false);
    setSaveBtn = new QPushButton(QStringLiteral("保存设置"), group);
    connect(runchk, &QCheckBox::clicked, this, &SettingPage::runchkClick);
    connect(viewneedpswChk, &QCheckBox::clicked, this, &SettingPage::viewneedpswChkClick);
    connect(setSaveBtn, &QPushButton::clicked, this, &SettingPage::setSaveBtnClick);

    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("低库存提示数量:"),
                 boxBetween(lowWarningEdit, QStringLiteral("库存数量小于"), QStringLiteral("时提示"), group));
    form->addRow(QStringLiteral("积分比例:"),
                 boxBetween(DBEdit6, QStringLiteral("每消费"), QStringLiteral("元积1分"), group));
    form->addRow(QStringLiteral("允许最低折扣："), boxBetween(cxDBSpinEdit1, {}, QStringLiteral("折"), group));
    form->addRow(QString(), zeromsgChk);
    form->addRow(QString(), runchk);
    form->addRow(viewneedpswChk, boxBetween(ViewpswEdit, {}, {}, group));
    form->addRow(QString(), setSaveBtn);
    return group;
}

void SettingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    settingSheetShow();
}

void SettingPage::settingSheetShow() {
    try {
        for (Dataset* table : {&dm_.shopInfo, &dm_.settingTbl}) {
            // An edit left open by a failed save is dropped so that the boxes show the stored
            // values.
            if (table->state() != Dataset::State::Browse)
                table->cancel();
            table->ensureOpen();
            table->refresh();
            ensureRow(*table);
        }
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    Dataset& shop = dm_.shopInfo;
    const int s = shop.current();
    // With no current row the shop boxes keep whatever they held.
    if (s >= 0) {
        DBEdit1->setText(shop.value(s, QStringLiteral("shop_name")).toString());
        DBEdit4->setText(shop.value(s, QStringLiteral("print_title")).toString());
        DBEdit5->setText(shop.value(s, QStringLiteral("welcome_str")).toString());
    }
    usertxt->setPlainText(loadExtraReceiptText(AppPath()));

    Dataset& set = dm_.settingTbl;
    const int r = set.current();
    // With no settings row the option boxes are left unchanged.
    if (r < 0)
        return;
    // Any nonzero value counts as set; the save stores -1.
    auto flag = [&](const char* field) { return set.value(r, QString::fromLatin1(field)).toInt() != 0; };
    lowWarningEdit->setText(numberText(set.value(r, QStringLiteral("low_warning"))));
    DBEdit6->setText(numberText(set.value(r, QStringLiteral("add_rate"))));
    cxDBSpinEdit1->setValue(set.value(r, QStringLiteral("mindis")).toInt());
    zeromsgChk->setChecked(flag("zeromsg"));
    runchk->setChecked(flag("autorun"));
    viewneedpswChk->setChecked(flag("needpsw"));
    // The stored password goes through ShowStr before it is shown.
    ViewpswEdit->setText(db::ShowStr(set.value(r, QStringLiteral("viewpsw")).toString()));
    ViewpswEdit->setVisible(viewneedpswChk->isChecked());
}

void SettingPage::shopsaveBtnClick() {
    // Nothing is saved, neither file nor row, without a shop name.
    if (DBEdit1->text().isEmpty()) {
        ShowNotice(QStringLiteral("店铺名称没有填写"), this);
        return;
    }
    // The file is saved before the row, so a later database failure leaves the new text file
    // written.
    if (!saveExtraReceiptText(AppPath(), usertxt->toPlainText())) {
        ShowNotice(QStringLiteral("保存失败：无法写入文件“%1”，请检查文件夹的权限。").arg(kExtraTextName), this);
        return;
    }
    Dataset& shop = dm_.shopInfo;
    try {
        ensureRow(shop);
        // Only a browsing row needs edit; a row just inserted by ensureRow is already editable.
        if (shop.state() == Dataset::State::Browse)
            shop.edit();
        shop.setField(QStringLiteral("shop_name"), DBEdit1->text());
        shop.setField(QStringLiteral("print_title"), DBEdit4->text());
        shop.setField(QStringLiteral("welcome_str"), DBEdit5->text());
        shop.post();
    } catch (const db::DbError& e) {
        // The cancel drops the half-set fields so that the next show reads the stored row.
        shop.cancel();
        ShowNotice(QStringLiteral("保存失败：") + e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("保存成功，收银台需要下一次启动才能应用本次改动。"), this);
}

void SettingPage::setSaveBtnClick() {
    const QString password = ViewpswEdit->text();
    // Checked before any field is set, so a refused password saves none of the options.
    if (!isStorablePassword(password)) {
        ShowNotice(QStringLiteral("查看密码只能由英文字母、数字和符号组成，请重新输入。"), this);
        ViewpswEdit->setFocus();
        return;
    }
    Dataset& set = dm_.settingTbl;
    try {
        ensureRow(set);
        if (set.state() == Dataset::State::Browse)
            set.edit();
        set.setField(QStringLiteral("low_warning"), digitsValue(lowWarningEdit));
        set.setField(QStringLiteral("add_rate"), digitsValue(DBEdit6));
        set.setField(QStringLiteral("mindis"), cxDBSpinEdit1->value());
        set.setField(QStringLiteral("zeromsg"), zeromsgChk->isChecked() ? -1 : 0);
        set.setField(QStringLiteral("autorun"), runchk->isChecked() ? -1 : 0);
        set.setField(QStringLiteral("needpsw"), viewneedpswChk->isChecked() ? -1 : 0);
        // An empty box keeps the stored password.
        if (!password.isEmpty())
            set.setField(QStringLiteral("viewpsw"), db::ShowStr(password));
        set.post();
    } catch (const db::DbError& e) {
        set.cancel();
        ShowNotice(QStringLiteral("保存失败\n") + e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("保存成功"), this);
}

void SettingPage::runchkClick(bool checked) {
    // The entry changes on the click itself, independent of setSaveBtn. The autorun field is
    // written only by the save.
    if (!(checked ? autoStart_.enable() : autoStart_.disable())) {
        ShowNotice(QStringLiteral("无法设置自动启动项，请检查杀毒软件设置。"), this);
        // On failure the box is put back to its previous state, so it matches the entry on disk.
        runchk->setChecked(!checked); // the box says what the desktop will do
    }
}

void SettingPage::viewneedpswChkClick(bool checked) {
    ViewpswEdit->setVisible(checked);
    // The focus moves to the box only when it becomes visible.
    if (checked)
        ViewpswEdit->setFocus();
}

} // namespace shop::console
