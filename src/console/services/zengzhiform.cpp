/*
 * Builds the value-added dialog as a stack of three pages: the first page with service switches,
 * buttons and a hidden password panel, the analysis page and the check-up page. Switch writes and
 * the password request run through calls_. Each one disables its control, does its work off the
 * widget, and in the return callback re-enables the control, reports the result and emits a
 * signal. idle reports whether calls_ or either page still has work. done stops both pages before
 * the dialog closes.
 */
#include "console/services/zengzhiform.h"

#include "console/services/analysispage.h"
#include "console/services/checkuppage.h"
#include "console/services/cloudpassword.h"
#include "console/shell/consoledm.h"
#include "db/dberror.h"
#include "db/messages.h"
#include "db/textscramble.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

namespace shop::console {

// A main window of 1000x800 gives width 800, height 610 and left 500 - 400 - 10 = 90, so the
// window is (90, 160, 800, 610).
QRect zengzhiPlacement(const QSize& mainSize) {
    const int width = mainSize.width() - 200;
    const int height = mainSize.height() - 190;
    const int left = mainSize.width() / 2 - width / 2 - 10;
    return {left, 160, width, height};
}

Tzengzhifrm::Tzengzhifrm(TDM& dm, const CloudCalls& cloud, QWidget* parent)
    : QDialog(parent), dm_(dm), apiBase_(cloud.apiBase()), siteBase_(cloud.siteBase()) {
    setWindowTitle(QStringLiteral("增值服务"));
    PageControl1 = new QStackedWidget(this);

    zengzhiSheet = new QWidget;
    // Read once here. on and switchBoxes use the same index as kServiceSwitches.
    const auto on = readServiceSwitches(dm_.connection());
    auto* switches = new QVBoxLayout;
    for (std::size_t i = 0; i < kServiceSwitches.size(); ++i) {
        switchBoxes[i] = new QCheckBox(QString::fromUtf16(kServiceSwitches[i].caption), zengzhiSheet);
        switchBoxes[i]->setChecked(on[i]);
        // clicked fires only on user clicks, not on setChecked. So neither the initial state nor
        // the revert after a failure starts another write.
        connect(switchBoxes[i], &QCheckBox::clicked, this, [this, i](bool checked) { switchClick(int(i), checked); });
        switches->addWidget(switchBoxes[i]);
    }
    yejiBtn = new QPushButton(QStringLiteral("业绩分析"), zengzhiSheet);
    tijianBtn = new QPushButton(QStringLiteral("店铺体检"), zengzhiSheet);
    pswBtn = new QPushButton(QStringLiteral("设置云服务密码"), zengzhiSheet);

    pswPanel = new QWidget(zengzhiSheet);
    pswEdit1 = new QLineEdit(pswPanel);
    pswEdit2 = new QLineEdit(pswPanel);
    for (QLineEdit* edit : {pswEdit1, pswEdit2})
        edit->setEchoMode(QLineEdit::Password);
    pswOkBtn = new QPushButton(QStringLiteral("确定"), pswPanel);
    pswCloseBtn = new QPushButton(QStringLiteral("X"), pswPanel);
    auto* panelLayout = new QFormLayout(pswPanel);
    panelLayout->addRow(QStringLiteral("输入密码："), pswEdit1);
    panelLayout->addRow(QStringLiteral("再次输入："), pswEdit2);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addWidget(pswOkBtn);
    panelButtons->addWidget(pswCloseBtn);
    panelLayout->addRow(panelButtons);
    pswPanel->hide();
    connect(pswBtn, &QPushButton::clicked, this, &Tzengzhifrm::togglePasswordPanel);
    connect(pswCloseBtn, &QPushButton::clicked, this, &Tzengzhifrm::hidePasswordPanel);
    connect(pswOkBtn, &QPushButton::clicked, this, &Tzengzhifrm::pswOkBtnClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(yejiBtn);
    buttons->addWidget(tijianBtn);
    buttons->addWidget(pswBtn);
    buttons->addStretch();
    auto* first = new QVBoxLayout(zengzhiSheet);
    first->addLayout(switches);
    first->addLayout(buttons);
    first->addWidget(pswPanel);
    first->addStretch();
    PageControl1->addWidget(zengzhiSheet);

    // The page is created without a parent, and addWidget makes the stack its owner.
    analysisSheet = new AnalysisPage(dm_.connection());
    PageControl1->addWidget(analysisSheet);
    connect(yejiBtn, &QPushButton::clicked, this, [this] {
        PageControl1->setCurrentWidget(analysisSheet);
        analysisSheet->showFirstTab();
    });
    connect(analysisSheet->backBtn, &QPushButton::clicked, this,
            [this] { PageControl1->setCurrentWidget(zengzhiSheet); });
    checkupSheet = new CheckupPage(dm_.connection());
    PageControl1->addWidget(checkupSheet);
    // Every press runs the check-up again from the top.
    connect(tijianBtn, &QPushButton::clicked, this, [this] {
        PageControl1->setCurrentWidget(checkupSheet);
        checkupSheet->start();
    });
    connect(checkupSheet->backBtn, &QPushButton::clicked, this, [this] {
        // The check-up is stopped before the first page shows again.
        checkupSheet->stop();
        PageControl1->setCurrentWidget(zengzhiSheet);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    PageControl1->setCurrentWidget(zengzhiSheet);
}

Tzengzhifrm::~Tzengzhifrm() {
    // Clears both password fields as the window goes away.
    hidePasswordPanel();
}

bool Tzengzhifrm::idle() const {
    return calls_.pending() == 0 && analysisSheet->idle() && checkupSheet->idle();
}

void Tzengzhifrm::done(int result) {
    analysisSheet->stop();
    checkupSheet->stop();
    QDialog::done(result);
}

void Tzengzhifrm::switchClick(int index, bool on) {
    // Written on a thread with a connection of its own: the till may hold the file for a while.
    QCheckBox* box = switchBoxes[index];
    box->setEnabled(false);
    // Only copied values go into the thread lambda: the file path, the switch name, the new state
    // and the binding-page address.
    const QString path = dm_.connection().path();
    const QString name = QString::fromUtf16(kServiceSwitches[index].name);
    const QString url = bindingPageAddress(siteBase_);
    calls_.run<std::optional<QString>>(
        [path, name, on, url]() -> std::optional<QString> {
            try {
                auto own = db::Connection::open(path, db::databasePassword());
                storeServiceSwitch(*own, name, on, url);
                return std::nullopt;
            } catch (const db::DbError& e) {
                // A DbError becomes the message that the callback shows. Without an error the
                // result is nullopt.
                return e.message();
            }
        },
        [this, box, index, on](std::optional<QString> error) {
            box->setEnabled(true);
            if (error) {
                // On failure the box goes back to its state before the click. switchStored is
                // emitted whether or not the write failed.
                box->setChecked(!on);
                ShowError(*error, this);
            }
            emit switchStored(index);
        });
}

void Tzengzhifrm::togglePasswordPanel() {
    if (pswPanel->isVisible()) {
        hidePasswordPanel();
        return;
    }
    pswPanel->show();
    pswEdit1->setFocus();
}

void Tzengzhifrm::pswOkBtnClick() {
    // Only the two fields are compared here, before the shop id is checked.
    if (pswEdit1->text() != pswEdit2->text()) {
        ShowWarning(QStringLiteral("密码不一致，请重新输入"), this);
        return;
    }
    if (dm_.ShopId.isEmpty()) {
        ShowError(QStringLiteral("店铺ID为空，无法设置云服务密码。"), this);
        return;
    }
    // Only the digest goes to the thread and the cloud.
    const QString digest = passwordDigest(pswEdit2->text());
    // The button stays disabled until the answer comes back, so only one request is out at a time.
    pswOkBtn->setEnabled(false);
    calls_.run<PasswordAnswer>(
        [api = apiBase_, shopId = dm_.ShopId, digest] { return postPassword(cloudTransport(), api, shopId, digest); },
        [this](PasswordAnswer answer) {
            pswOkBtn->setEnabled(true);
            switch (answer) {
            case PasswordAnswer::Stored:
                ShowNotice(QStringLiteral("密码修改成功！"), this);
                // Only a stored password hides the panel and clears the fields. A refusal or no
                // answer keeps them for another try.
                hidePasswordPanel();
                break;
            case PasswordAnswer::Refused:
                ShowError(QStringLiteral("云服务没有接受新密码，密码没有修改。"), this);
                break;
            case PasswordAnswer::NoAnswer:
                ShowError(QStringLiteral("无法连接云服务，密码没有修改。"), this);
                break;
            }
            emit passwordAnswered();
        });
}

void Tzengzhifrm::hidePasswordPanel() {
    pswPanel->hide();
    // The typed password stays nowhere.
    pswEdit1->clear();
    pswEdit2->clear();
}

} // namespace shop::console
