/*
 * Shows the user table in a read-only grid beside an edit box. Moving the dataset's current row
 * refills the boxes through showCurrent. 增加收银员 inserts a row and unlocks the name box. 保存 writes
 * the name, the rights level and, when one is typed, a new password. 删除 removes the current row
 * after a question. Saving and deleting refuse to leave no full-rights user, and a successful save
 * warns when no front-desk user remains.
 */
#include "console/shell/sellerpage.h"

#include "console/grid/datagrid.h"
#include "console/shell/accounts.h"
#include "console/shell/session.h"
#include "db/messages.h"
#include "db/textscramble.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace shop::console {

SellerPage::SellerPage(Dataset& seller, QWidget* parent) : QWidget(parent), seller_(seller) {
    setObjectName(QStringLiteral("sellerSheet"));
    // The admin column gets the same rightsTexts() list that fills adminCbx.
    DBGridEh3 = new DataGrid(
        seller_,
        {GridColumn{QStringLiteral("seller"), QStringLiteral("用户名"), 160},
         GridColumn{QStringLiteral("admin"), QStringLiteral("用户权限"), 140, {}, false, true, true, rightsTexts()}},
        this);
    DBGridEh3->setReadOnly(true);

    sellerBox = new QGroupBox(QStringLiteral("用户管理"), this);
    sellerLbl = new QLabel(QStringLiteral("用户名："), sellerBox);
    sellerEdit = new QLineEdit(sellerBox);
    // The name box stays disabled except after 增加收银员, so saving an existing row writes back the
    // name that was loaded.
    sellerEdit->setMaxLength(10);
    sellerEdit->setEnabled(false);
    passEdit = new QLineEdit(sellerBox);
    passEdit->setMaxLength(30);
    passEdit->setEchoMode(QLineEdit::Password);
    pass2Edit = new QLineEdit(sellerBox);
    pass2Edit->setMaxLength(30);
    pass2Edit->setEchoMode(QLineEdit::Password);
    adminCbx = new QComboBox(sellerBox);
    adminCbx->addItems(rightsTexts());
    addsellerBtn = new QPushButton(QStringLiteral("增加收银员"), sellerBox);
    saveBtn = new QPushButton(QStringLiteral("保存"), sellerBox);
    deleteBtn = new QPushButton(QStringLiteral("删除"), sellerBox);

    auto* form = new QFormLayout;
    form->addRow(sellerLbl, sellerEdit);
    form->addRow(QStringLiteral("密码："), passEdit);
    form->addRow(QStringLiteral("确认密码："), pass2Edit);
    form->addRow(QStringLiteral("用户权限："), adminCbx);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addsellerBtn);
    buttons->addWidget(saveBtn);
    buttons->addWidget(deleteBtn);
    auto* box = new QVBoxLayout(sellerBox);
    box->addLayout(form);
    box->addLayout(buttons);
    box->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DBGridEh3, 1);
    layout->addWidget(sellerBox);
    // The edit box is at least 300 px wide, or its size hint when wider. The grid has stretch 1,
    // so it takes any width beyond that.
    sellerBox->setFixedWidth(std::max(300, sellerBox->sizeHint().width()));
    DBGridEh3->setMinimumWidth(320);

    connect(addsellerBtn, &QPushButton::clicked, this, &SellerPage::addsellerBtnClick);
    connect(saveBtn, &QPushButton::clicked, this, &SellerPage::cxButton4Click);
    connect(deleteBtn, &QPushButton::clicked, this, &SellerPage::cxButton5Click);
    connect(&seller_, &Dataset::currentChanged, this, &SellerPage::showCurrent);
    // Fills the boxes for the row that is already current when the page is made.
    showCurrent(seller_.current());
}

void SellerPage::showCurrent(int row) {
    // A row being added keeps what the boxes hold.
    if (seller_.state() == Dataset::State::Insert)
        return;
    sellerEdit->setEnabled(false);
    sellerLbl->setText(QStringLiteral("用户名："));
    passEdit->clear();
    pass2Edit->clear();
    // With no current row, for example an empty table, the name box is cleared and the combo box
    // keeps its last choice.
    if (row < 0) {
        sellerEdit->clear();
        return;
    }
    sellerEdit->setText(seller_.value(row, QStringLiteral("seller")).toString());
    const int level = seller_.value(row, QStringLiteral("admin")).toInt();
    // A stored level outside the combo's range shows as the first entry. With three entries, a
    // stored 5 shows as index 0.
    adminCbx->setCurrentIndex(level >= 0 && level < adminCbx->count() ? level : 0);
}

void SellerPage::addsellerBtnClick() {
    try {
        // When the insert fails, the boxes and the label keep their previous state.
        seller_.insert();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    sellerEdit->clear();
    sellerEdit->setEnabled(true);
    sellerLbl->setText(QStringLiteral("请输入用户名："));
    sellerEdit->setFocus();
}

void SellerPage::cxButton4Click() {
    // The name is trimmed, so a name of only spaces counts as empty.
    const QString name = sellerEdit->text().trimmed();
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("用户名没有填写，请先填写"), this);
        return;
    }
    if (seller_.current() < 0)
        return;
    // The combo index is stored as the level itself and compared with kFullRights, so the entry
    // order must match the level numbers.
    const int level = adminCbx->currentIndex();
    try {
        seller_.setField(QStringLiteral("seller"), name);
        seller_.setField(QStringLiteral("admin"), level);
        // An empty password box keeps the stored password. Only a typed password is compared with
        // the confirmation and stored through db::ShowStr.
        if (!passEdit->text().isEmpty()) {
            if (passEdit->text() != pass2Edit->text()) {
                ShowNotice(QStringLiteral("密码不一致，请重新输入。"), this);
                passEdit->clear();
                pass2Edit->clear();
                // Returns without posting, so nothing is written for this save.
                return;
            }
            seller_.setField(QStringLiteral("pass"), db::ShowStr(passEdit->text()));
        }
        // Someone else must keep full rights; the row itself is left out by its rowid, so that a
        // renamed administrator does not count as that other user.
        if (level != kFullRights && !otherFullRightsUser(seller_.connection(), seller_.rowId(seller_.current()))) {
            ShowNotice(QStringLiteral("至少需要一个拥有全部管理权限的帐户"), this);
            // cancel drops the field changes made above, and showCurrent puts the stored values
            // back into the boxes.
            seller_.cancel();
            showCurrent(seller_.current());
            return;
        }
        seller_.post();
    } catch (const db::DbError& e) {
        // Nothing was written: the boxes keep what was typed for another try.
        ShowError(e.message(), this);
        return;
    }
    sellerEdit->setEnabled(false);
    sellerLbl->setText(QStringLiteral("用户名："));
    ShowNotice(QStringLiteral("修改保存成功。"), this);
    // This check runs after the post, so it only warns; the save itself stands.
    try {
        if (!frontDeskUserExists(seller_.connection()))
            ShowWarning(QStringLiteral("至少需要一个前台权限的帐户，请返回修改"), this);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

void SellerPage::cxButton5Click() {
    const int row = seller_.current();
    if (row < 0)
        return;
    try {
        // A row still being inserted is not stored yet, so it skips the last-administrator check.
        if (seller_.state() != Dataset::State::Insert) {
            const int level = seller_.value(row, QStringLiteral("admin")).toInt();
            // With exactly one full-rights user, deleting that user is refused. With two, either
            // one can be deleted after the question.
            if (level == kFullRights && fullRightsCount(seller_.connection()) == 1) {
                ShowNotice(QStringLiteral("系统只有一个管理员账户，不能删除！"), this);
                return;
            }
        }
        // The question names the user shown in the name box.
        if (!AskYesNo(QStringLiteral("是否确认删除收银员：") + sellerEdit->text(), this))
            return;
        seller_.remove();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

} // namespace shop::console
