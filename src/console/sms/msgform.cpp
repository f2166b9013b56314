/*
 * A dialog that sends SMS through the cloud gateway to ticked members or typed numbers, and shows
 * the log of past sends. Every gateway call and file read goes through background_, whose second
 * function takes the answer and updates the window. A login, silent or by hand, ends in
 * showLoggedIn, which looks in the journal for an unfinished send of that account. send checks the
 * content on the gateway, then runSend works through the batches under a progress window. progress
 * being set means a send is running, and cancel_ is the stop flag shared with its worker;
 * batchesDone clears both.
 */
#include "console/sms/msgform.h"

#include "cloud/cloudconfig.h"
#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "console/sms/memberlist.h"
#include "console/sms/pswedit.h"
#include "console/sms/smsaccount.h"
#include "console/sms/smsbatch.h"
#include "console/sms/smsjournal.h"
#include "console/sms/smsrules.h"
#include "db/dberror.h"
#include "db/messages.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>

namespace shop::console {

namespace {

const QString kNotLoggedIn = QStringLiteral("登录状态：未登录");
const QString kSendPaused = QStringLiteral("短信网关没有应答，群发已暂停，下次登录时可继续。");

QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Without autoDefault, pressing Enter in a box does not press this button.
    b->setAutoDefault(false);
    // The style's own width leaves six characters touching the frame: room on either side.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 24);
    return b;
}

struct LoginAnswer {
    int code = cloud::kSmsNoAnswer;
    int balance = -1; // tenths; -1 when not read
};

// The gateway's count in tenths of a message, or -1 when the query does not return 0.
int readBalance() {
    int balance = 0;
    return cloud::SkQueryAccu(&balance) == 0 ? balance : -1;
}

// The server list goes to SkInit as UTF-8, while the account and password go as GB18030. The
// balance is read only after a successful login; otherwise it stays -1.
LoginAnswer loginTo(const QString& servers, const QString& user, const QString& pass) {
    LoginAnswer answer;
    answer.code = cloud::SkInit(servers.toUtf8().constData(), toGb18030(user).constData(), toGb18030(pass).constData(),
                                0, "", 0, "", "");
    if (answer.code == 0)
        answer.balance = readBalance();
    return answer;
}

struct ContentAnswer {
    int code = cloud::kSmsNoAnswer;
    QString reason;
};

// The gateway writes its reason into a 256-byte buffer that starts zeroed; it is decoded from
// GB18030 whatever the code.
ContentAnswer checkOnGateway(const QString& message) {
    char reason[256] = {};
    ContentAnswer answer;
    answer.code = cloud::SkCheckContent(toGb18030(message).constData(), reason, sizeof reason);
    answer.reason = fromGb18030(QByteArray(reason));
    return answer;
}

} // namespace

QString smsServers() {
    return cloud::CloudConfig::load().smsGateway;
}

QString firstSmsServer(const QString& servers) {
    // Only the first non-empty entry of a ';'-separated list, trimmed: " s1 ;;s2" gives "s1".
    return servers.split(u';', Qt::SkipEmptyParts).value(0).trimmed();
}

// Builds the account panel and the three tabs, fills the account boxes from the database, tries a
// silent login with them and starts reading the member list on a worker.
TmsgForm::TmsgForm(db::Connection& connection, QString siteBase, std::function<void(const QString&)> openpage,
                   QWidget* parent)
    : QDialog(parent), connection_(connection), siteBase_(std::move(siteBase)), openpage_(std::move(openpage)),
      servers_(smsServers()) {
    setWindowTitle(QStringLiteral("短信群发"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildAccountPanel());
    tabs = new QTabWidget(this);
    tabs->addTab(buildMemberTab(), QStringLiteral("会员群发"));
    tabs->addTab(buildNumbersTab(), QStringLiteral("自定义号码"));
    tabs->addTab(buildLogTab(), QStringLiteral("发送记录"));
    layout->addWidget(tabs, 1);
    // The status bar's four labels are login, account, remaining messages and the send result, the
    // last taking the spare width.
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    loginState = new QLabel(kNotLoggedIn, status);
    accountState = new QLabel(QStringLiteral("账号："), status);
    balanceState = new QLabel(QStringLiteral("剩余条数："), status);
    sendState = new QLabel(status);
    status->addWidget(loginState);
    status->addWidget(accountState);
    status->addWidget(balanceState);
    status->addWidget(sendState, 1);
    layout->addWidget(status);
    resize(820, 600);

    // A failed read of the stored account only shows the error; the boxes stay empty and autoLogin
    // then does nothing.
    try {
        const SmsAccount account = readSmsAccount(connection_);
        userEdit->setText(account.user);
        passEdit->setText(account.pass);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    tabs->setCurrentIndex(0);
    // autoLogin takes what the boxes now hold, so it has to follow the read above.
    autoLogin();
    // The member list, read beside the window.
    const QString path = connection_.path();
    background_.run<std::shared_ptr<std::vector<SmsMember>>>(
        [path] {
            // The worker catches DbError itself and hands back null, so the window side can tell a
            // failed read from an empty list.
            try {
                return std::make_shared<std::vector<SmsMember>>(readSmsMembers(path));
            } catch (const db::DbError&) {
                return std::shared_ptr<std::vector<SmsMember>>();
            }
        },
        [this](std::shared_ptr<std::vector<SmsMember>> members) {
            if (members)
                memberModel->setMembers(std::move(*members));
            else
                ShowError(QStringLiteral("会员列表读取失败"), this);
        });
}

TmsgForm::~TmsgForm() {
    // The flag is shared with the send worker, which still holds its own pointer to it, so a
    // running send is told to stop even as the dialog goes.
    if (cancel_)
        cancel_->store(true);
}

QWidget* TmsgForm::buildAccountPanel() {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("短信账号:"), panel));
    userEdit = new QLineEdit(panel);
    row->addWidget(userEdit);
    row->addWidget(new QLabel(QStringLiteral("登录密码:"), panel));
    passEdit = new QLineEdit(panel);
    passEdit->setEchoMode(QLineEdit::Password);
    row->addWidget(passEdit);
    loginBtn = button(QStringLiteral("登录"), panel);
    logoutBtn = button(QStringLiteral("注销"), panel);
    balanceBtn = button(QStringLiteral("余额查询"), panel);
    passwordBtn = button(QStringLiteral("修改密码"), panel);
    for (QPushButton* b : {loginBtn, logoutBtn, balanceBtn, passwordBtn})
        row->addWidget(b);

    auto* group = new QGroupBox(QStringLiteral("注册"), panel);
    auto* g = new QVBoxLayout(group);
    auto* text = new QLabel(
        QStringLiteral(
            "开通短信群发功能，请先注册短信账号，然后给账号充值，充值后登录就可以发短信了。更多内容请访问："),
        group);
    text->setWordWrap(true);
    g->addWidget(text);
    // The registration site comes from the cloud settings file, with a built-in fallback, and is
    // HTML-escaped before it goes into the link.
    const QString site = IniFile(cloud::CloudConfig::filePath())
                             .readString(QStringLiteral("cloud"), QStringLiteral("sms_site"),
                                         QStringLiteral("https://sms.shop.invalid"));
    siteLink = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()), group);
    siteLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    g->addWidget(siteLink);
    auto* links = new QHBoxLayout;
    registerBtn = button(QStringLiteral("用户注册"), group);
    payBtn = button(QStringLiteral("账号充值"), group);
    links->addWidget(registerBtn);
    links->addWidget(payBtn);
    links->addStretch();
    g->addLayout(links);

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    auto* wrap = new QWidget(this);
    wrap->setLayout(outer);
    outer->addWidget(panel);
    outer->addWidget(group);

    connect(loginBtn, &QPushButton::clicked, this, &TmsgForm::login);
    connect(logoutBtn, &QPushButton::clicked, this, &TmsgForm::logout);
    connect(balanceBtn, &QPushButton::clicked, this, [this] {
        // Balance needs a login; without one, only a notice is shown.
        if (!loggedIn_)
            return ShowNotice(QStringLiteral("请先登录再查询余额"), this);
        queryBalance();
    });
    connect(passwordBtn, &QPushButton::clicked, this, &TmsgForm::changePassword);
    connect(siteLink, &QLabel::linkActivated, this, [this](const QString& address) {
        // openpage_ may be empty, in which case the links do nothing.
        if (openpage_)
            openpage_(address);
    });
    connect(registerBtn, &QPushButton::clicked, this, [this] {
        if (openpage_)
            openpage_(siteBase_ + QStringLiteral("/dx/reg.htm"));
    });
    connect(payBtn, &QPushButton::clicked, this, [this] {
        if (openpage_)
            openpage_(siteBase_ + QStringLiteral("/dx/pay.htm"));
    });
    return wrap;
}

QWidget* TmsgForm::buildMemberTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The model belongs to the dialog, not to the page.
    memberModel = new SmsMemberModel(this);
    memberView = new QTableView(page);
    memberView->setModel(memberModel);
    memberView->setSelectionBehavior(QAbstractItemView::SelectRows);
    memberView->verticalHeader()->setDefaultSectionSize(22);
    memberView->horizontalHeader()->resizeSection(0, 120);
    layout->addWidget(memberView, 1);
    auto* row = new QHBoxLayout;
    memberCount = new QLabel(QStringLiteral("共:0"), page);
    allBox = new QCheckBox(QStringLiteral("全选"), page);
    memberSendBtn = button(QStringLiteral("发送短信"), page);
    row->addWidget(memberCount);
    row->addStretch();
    row->addWidget(allBox);
    row->addWidget(memberSendBtn);
    layout->addLayout(row);

    // The count label follows the ticks, not the length of the list.
    connect(memberModel, &SmsMemberModel::ticksChanged, this,
            [this](int ticked) { memberCount->setText(QStringLiteral("共:%1").arg(ticked)); });
    connect(allBox, &QCheckBox::clicked, this, [this](bool ticked) { memberModel->tickAll(ticked); });
    // This button sends nothing: it puts the ticked telephones, one per line, into the numbers box
    // and switches to the numbers tab, where send() runs.
    connect(memberSendBtn, &QPushButton::clicked, this, [this] {
        const QStringList numbers = memberModel->tickedNumbers();
        numbersBox->setPlainText(numbers.join(u'\n'));
        tabs->setCurrentIndex(1);
    });
    return page;
}

QWidget* TmsgForm::buildNumbersTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* numbersGroup = new QGroupBox(QStringLiteral("要发送的手机号码"), page);
    auto* n = new QVBoxLayout(numbersGroup);
    n->addWidget(new QLabel(QStringLiteral("提示:一个手机号一行，手机号前面不要加0。"), numbersGroup));
    numbersBox = new QPlainTextEdit(numbersGroup);
    numbersBox->setTabChangesFocus(true);
    n->addWidget(numbersBox, 1);
    numbersCount = new QLabel(QStringLiteral("共:0个手机号"), numbersGroup);
    n->addWidget(numbersCount);

    auto* messageGroup = new QGroupBox(QStringLiteral("短信内容"), page);
    auto* m = new QVBoxLayout(messageGroup);
    contentHint = new QLabel(QStringLiteral("提示:短信内容不要出现非法字符。"), messageGroup);
    m->addWidget(contentHint);
    messageBox = new QPlainTextEdit(messageGroup);
    messageBox->setTabChangesFocus(true);
    m->addWidget(messageBox, 1);
    remaining = new QLabel(remainingText({}), messageGroup);
    m->addWidget(remaining);

    auto* groups = new QHBoxLayout;
    groups->addWidget(numbersGroup, 1);
    groups->addWidget(messageGroup, 2);
    layout->addLayout(groups, 1);
    auto* buttons = new QHBoxLayout;
    checkNumbersBtn = button(QStringLiteral("检查手机号"), page);
    checkContentBtn = button(QStringLiteral("检查短信内容"), page);
    sendBtn = button(QStringLiteral("发送短信"), page);
    buttons->addStretch();
    buttons->addWidget(checkNumbersBtn);
    buttons->addWidget(checkContentBtn);
    buttons->addWidget(sendBtn);
    layout->addLayout(buttons);

    // The result of a send covers the whole tab until "返回".
    resultPanel = new QWidget(page);
    // The panel paints its own background so the tab's boxes do not show through it.
    resultPanel->setAutoFillBackground(true);
    auto* r = new QVBoxLayout(resultPanel);
    auto* boxes = new QHBoxLayout;
    auto* okGroup = new QGroupBox(QStringLiteral("发送成功手机号"), resultPanel);
    acceptedBox = new QPlainTextEdit(okGroup);
    acceptedBox->setReadOnly(true);
    (new QVBoxLayout(okGroup))->addWidget(acceptedBox);
    auto* failGroup = new QGroupBox(QStringLiteral("发送失败手机号"), resultPanel);
    refusedBox = new QPlainTextEdit(failGroup);
    refusedBox->setReadOnly(true);
    (new QVBoxLayout(failGroup))->addWidget(refusedBox);
    boxes->addWidget(okGroup);
    boxes->addWidget(failGroup);
    r->addLayout(boxes, 1);
    backBtn = button(QStringLiteral("返回"), resultPanel);
    auto* back = new QHBoxLayout;
    back->addStretch();
    back->addWidget(backBtn);
    r->addLayout(back);
    resultPanel->hide();
    // The page's resizes come through eventFilter, which keeps the panel covering the whole page.
    page->installEventFilter(this);

    connect(numbersBox, &QPlainTextEdit::textChanged, this,
            [this] { numbersCount->setText(numberCountText(numbersBox->toPlainText())); });
    connect(messageBox, &QPlainTextEdit::textChanged, this,
            [this] { remaining->setText(remainingText(messageBox->toPlainText())); });
    connect(checkNumbersBtn, &QPushButton::clicked, this, &TmsgForm::checkNumbers);
    connect(checkContentBtn, &QPushButton::clicked, this, &TmsgForm::checkContent);
    connect(sendBtn, &QPushButton::clicked, this, &TmsgForm::send);
    // Going back only hides the panel; the results stay in its boxes until the next send.
    connect(backBtn, &QPushButton::clicked, resultPanel, &QWidget::hide);
    return page;
}

QWidget* TmsgForm::buildLogTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    logBox = new QPlainTextEdit(page);
    layout->addWidget(logBox, 1);
    auto* buttons = new QHBoxLayout;
    refreshBtn = button(QStringLiteral("刷新"), page);
    clearBtn = button(QStringLiteral("清除"), page);
    buttons->addStretch();
    buttons->addWidget(refreshBtn);
    buttons->addWidget(clearBtn);
    layout->addLayout(buttons);
    connect(refreshBtn, &QPushButton::clicked, this, &TmsgForm::refreshLog);
    connect(clearBtn, &QPushButton::clicked, this, &TmsgForm::clearLog);
    return page;
}

bool TmsgForm::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the page that holds the panel matter; every event still goes on to QDialog.
    if (resultPanel && watched == resultPanel->parentWidget() && event->type() == QEvent::Resize)
        positionResultPanel();
    return QDialog::eventFilter(watched, event);
}

void TmsgForm::positionResultPanel() {
    resultPanel->setGeometry(resultPanel->parentWidget()->rect());
}

// ---- The account ----

void TmsgForm::autoLogin() {
    // A silent login with the stored account at startup. An empty user skips it, and unlike login
    // it hands the whole server list, not only the first server, to the gateway.
    const QString user = userEdit->text();
    const QString pass = passEdit->text();
    if (user.isEmpty())
        return;
    background_.run<LoginAnswer>([servers = servers_, user, pass] { return loginTo(servers, user, pass); },
                                 [this, user](LoginAnswer answer) {
                                     // A failure here stays silent: the owner logs in by hand.
                                     if (answer.code != 0)
                                         return;
                                     user_ = user;
                                     showLoggedIn();
                                     // The balance is in tenths: 1234 shows 123, and -1 leaves the
                                     // figure blank.
                                     balanceState->setText(answer.balance >= 0
                                                               ? QStringLiteral("剩余条数：%1").arg(answer.balance / 10)
                                                               : QStringLiteral("剩余条数："));
                                 });
}

// Login by hand against the first server only, with the button off until the answer, so two logins
// cannot overlap.
void TmsgForm::login() {
    const QString user = userEdit->text();
    const QString pass = passEdit->text();
    loginBtn->setEnabled(false);
    background_.run<LoginAnswer>(
        [server = firstSmsServer(servers_), user, pass] { return loginTo(server, user, pass); },
        [this, user, pass](LoginAnswer answer) {
            loginBtn->setEnabled(true);
            if (answer.code != 0) {
                // A failed login also drops any earlier login, so send and balance refuse until
                // the next success.
                loggedIn_ = false;
                loginState->setText(kNotLoggedIn);
                return ShowNotice(QStringLiteral("网络错误或是用户名、密码错误"), this);
            }
            user_ = user;
            showLoggedIn();
            balanceState->setText(answer.balance >= 0 ? QStringLiteral("剩余条数：%1").arg(answer.balance / 10)
                                                      : QStringLiteral("剩余条数："));
            // Only a successful login saves the account; failing to save shows the error but keeps
            // the login.
            try {
                storeSmsAccount(connection_, user, pass);
            } catch (const db::DbError& e) {
                ShowError(e.message(), this);
            }
        });
}

void TmsgForm::showLoggedIn() {
    loggedIn_ = true;
    loginState->setText(QStringLiteral("登录状态：已登录"));
    accountState->setText(QStringLiteral("账号：") + user_);
    // Every successful login, silent or by hand, ends here, so an unfinished send of this account
    // is looked for each time.
    resumeUnfinished();
}

void TmsgForm::logout() {
    if (!loggedIn_)
        return;
    // The window forgets the login at once; the gateway's own logout runs on a worker and its
    // answer is dropped.
    loggedIn_ = false;
    loginState->setText(kNotLoggedIn);
    accountState->setText(QStringLiteral("账号："));
    balanceState->setText(QStringLiteral("剩余条数："));
    background_.run<int>([] { return cloud::SkLogout(); }, [](int) {});
}

void TmsgForm::queryBalance() {
    background_.run<int>([] { return readBalance(); },
                         [this](int balance) {
                             // A query that failed shows no figure rather than a made-up one.
                             balanceState->setText(balance >= 0 ? QStringLiteral("剩余条数：%1").arg(balance / 10)
                                                                : QStringLiteral("剩余条数："));
                         });
}

void TmsgForm::changePassword() {
    // The stored password is handed to the form. The new one is saved even when not logged in, and
    // the gateway is told only during a login.
    QString stored;
    try {
        stored = readSmsAccount(connection_).pass;
    } catch (const db::DbError& e) {
        return ShowError(e.message(), this);
    }
    TpsweditForm form(stored, this);
    // A cancelled form or an empty new password changes nothing.
    if (ui::execModal(form) != QDialog::Accepted || form.newPassword().isEmpty())
        return;
    const QString pass = form.newPassword();
    if (loggedIn_)
        background_.run<int>([pass] { return cloud::SkModifyPwd(toGb18030(pass).constData()); }, [](int) {});
    try {
        storeSmsPassword(connection_, pass);
        passEdit->setText(pass);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

void TmsgForm::done(int result) {
    // Every way out of the dialog stops a running send and logs out before the dialog closes.
    if (cancel_)
        cancel_->store(true);
    logout();
    QDialog::done(result);
}

// ---- Numbers and content ----

void TmsgForm::checkNumbers() {
    const QString box = numbersBox->toPlainText();
    if (box.trimmed().isEmpty())
        return ShowNotice(QStringLiteral("请输入手机号"), this);
    // A bad line's index is used as its block number in the box, so the whole offending line gets
    // selected; only the first bad line is shown.
    const QStringList lines = numberLines(box);
    for (int i = 0; i < lines.size(); ++i) {
        if (isValidMobile(lines[i]))
            continue;
        ShowNotice(QStringLiteral("发现非法手机号:") + lines[i], this);
        QTextCursor cursor(numbersBox->document()->findBlockByNumber(i));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        numbersBox->setTextCursor(cursor);
        numbersBox->setFocus();
        return;
    }
    ShowNotice(QStringLiteral("检查完成，所有手机号合法"), this);
}

void TmsgForm::checkContent() {
    const QString message = messageBox->toPlainText().trimmed();
    if (message.isEmpty()) {
        ShowNotice(QStringLiteral("请填写短信内容"), this);
        messageBox->setFocus();
        return;
    }
    // The button stays off until the gateway answers; kSmsNoAnswer means no connection to the
    // account.
    checkContentBtn->setEnabled(false);
    background_.run<ContentAnswer>([message] { return checkOnGateway(message); },
                                   [this](ContentAnswer answer) {
                                       checkContentBtn->setEnabled(true);
                                       if (answer.code == 0)
                                           contentHint->setText(QStringLiteral("短信内容合法"));
                                       else if (answer.code == cloud::kSmsNoAnswer)
                                           ShowNotice(QStringLiteral("账号未建立连接"), this);
                                       else
                                           ShowNotice(QStringLiteral("%1:%2").arg(answer.code).arg(answer.reason),
                                                      this);
                                   });
}

// ---- Sending ----

void TmsgForm::send() {
    if (!loggedIn_)
        return ShowNotice(QStringLiteral("请先登录，然后再发短信"), this);
    // A running send is marked by progress, so a second press while it runs does nothing.
    if (progress)
        return; // a send is running
    const QString message = messageBox->toPlainText().trimmed();
    if (message.isEmpty()) {
        ShowNotice(QStringLiteral("请填写短信内容"), this);
        messageBox->setFocus();
        return;
    }
    // sortNumbers splits the box into numbers to send and refused ones; the refused ones later
    // join the gateway's refusals in the failure box.
    const SmsNumbers numbers = sortNumbers(numbersBox->toPlainText());
    if (numbers.valid.isEmpty()) {
        // Nothing valid to send: the gateway's answer to an empty list, without asking it.
        sendState->setText(sendStatusText(-2));
        // The result panel appears as after a send, with all typed numbers in the failure box and
        // the status text for -2.
        acceptedBox->clear();
        refusedBox->setPlainText(numbers.invalid.join(u'\n'));
        positionResultPanel();
        resultPanel->show();
        resultPanel->raise();
        return;
    }
    sendBtn->setEnabled(false);
    // The content goes out only once the gateway has taken it.
    background_.run<ContentAnswer>([message] { return checkOnGateway(message); },
                                   [this, numbers, message](ContentAnswer answer) {
                                       // Only content the gateway accepted starts the batches.
                                       // sendBtn stays off here, runSend keeps it off, and
                                       // batchesDone turns it back on.
                                       if (answer.code == 0) {
                                           contentHint->setText(QStringLiteral("短信内容合法"));
                                           return startBatches(numbers.valid, numbers.invalid, message);
                                       }
                                       sendBtn->setEnabled(true);
                                       if (answer.code == cloud::kSmsNoAnswer)
                                           ShowNotice(QStringLiteral("账号未建立连接"), this);
                                       else
                                           ShowNotice(QStringLiteral("%1:%2").arg(answer.code).arg(answer.reason),
                                                      this);
                                   });
}

void TmsgForm::startBatches(const QStringList& valid, const QStringList& invalid, const QString& message) {
    // fresh is true: the worker refuses to start over any journal still on disk, and writes a new
    // journal before the first batch.
    runSend(std::make_shared<SmsSend>(newSmsSend(user_, message, valid, invalid)), true);
}

void TmsgForm::runSend(std::shared_ptr<SmsSend> send, bool fresh) {
    sendBtn->setEnabled(false);
    // A window-modal progress window with a title but no close button, so the send ends only by
    // finishing or by its cancel button.
    progress = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress->setWindowTitle(QStringLiteral("短信群发"));
    progress->setWindowModality(Qt::WindowModal);
    auto* p = new QVBoxLayout(progress);
    // The count starts from answeredCount, so a resumed send shows what already went: 40 of 100
    // answered opens at 40/100.
    progressText =
        new QLabel(QStringLiteral("正在发送：%1/%2").arg(send->answeredCount()).arg(send->numbers.size()), progress);
    progressText->setMinimumWidth(260);
    p->addWidget(progressText);
    cancelBtn = button(QStringLiteral("取消"), progress);
    p->addWidget(cancelBtn, 0, Qt::AlignRight);
    // A new stop flag for each send; the cancel button and the worker each hold their own copy of
    // the pointer.
    cancel_ = std::make_shared<std::atomic_bool>(false);
    connect(cancelBtn, &QPushButton::clicked, progress, [this, cancel = cancel_] {
        cancel->store(true);
        cancelBtn->setEnabled(false);
    });
    progress->show();

    // A guarded pointer: progress lines posted from the worker are queued to the label's thread,
    // and are dropped once batchesDone has deleted the window and its label with it.
    QPointer<QLabel> label = progressText;
    background_.run<std::shared_ptr<SmsBatchResult>>(
        [send, fresh, journalPath = smsJournalPath(), logPath = cloud::smsLogPath(), cancel = cancel_, label] {
            SmsJournal journal(journalPath);
            auto result = std::make_shared<SmsBatchResult>();
            // A send that did not end keeps its journal until its account takes it up.
            if (fresh) {
                // Any journal left on disk blocks a fresh send, whatever its account, and all
                // numbers come back unsent with that account named.
                if (const std::optional<SmsSend> earlier = journal.read()) {
                    result->earlierUnfinished = true;
                    result->earlierAccount = earlier->account;
                    result->unsent = send->numbers;
                    return result;
                }
            }
            // The journal is written before any batch goes; if it cannot be written, nothing is
            // sent.
            if (fresh && !journal.begin(*send)) {
                result->journalFailed = true;
                result->unsent = send->numbers;
                return result;
            }
            *result = continueSmsSend(*send, journal, false, *cancel, [label](int sent, int all) {
                QMetaObject::invokeMethod(
                    label,
                    [label, sent, all] {
                        if (label)
                            label->setText(QStringLiteral("正在发送：%1/%2").arg(sent).arg(all));
                    },
                    Qt::QueuedConnection);
            });
            // The log entry is written and the journal ended only when the gateway kept answering;
            // after no answer, the journal stays for the next login to resume.
            if (!result->noAnswer && !result->journalFailed && !finishSmsSend(*send, journal, logPath))
                result->journalFailed = true;
            return result;
        },
        [this, send](std::shared_ptr<SmsBatchResult> result) { batchesDone(*result, send->invalid); });
}

void TmsgForm::showSendResult(const SmsBatchResult& result, const QStringList& invalid) {
    // An empty status text keeps the previous one; the failure box lists gateway refusals first,
    // then the numbers that were never valid.
    const QString status = sendStatusText(result.code);
    if (!status.isEmpty())
        sendState->setText(status);
    acceptedBox->setPlainText(result.accepted.join(u'\n'));
    refusedBox->setPlainText((result.refused + invalid).join(u'\n'));
    positionResultPanel();
    resultPanel->show();
    resultPanel->raise();
}

void TmsgForm::batchesDone(const SmsBatchResult& result, const QStringList& invalid) {
    // The send state is cleared before any message, so the dialog can start another send once this
    // one is answered.
    progress->deleteLater();
    progress = nullptr;
    progressText = nullptr;
    cancelBtn = nullptr;
    cancel_.reset();
    sendBtn->setEnabled(true);
    if (result.earlierUnfinished)
        return ShowNotice(
            QStringLiteral("账号%1上次群发没有完成，请先用该账号登录，继续或结束上次群发。").arg(result.earlierAccount),
            this);
    showSendResult(result, invalid);
    // Only one of the paused, journal-failure and cancel notices is shown, in that order of
    // precedence.
    if (result.noAnswer) {
        ShowNotice(kSendPaused, this);
    } else if (result.journalFailed) {
        ShowError(QStringLiteral("无法写入群发记录，群发已停止：") + smsJournalPath(), this);
    } else if (result.cancelled) {
        // After a cancel, the unsent numbers replace the box: 100 numbers cancelled after 40 went
        // leave 60 lines there.
        numbersBox->setPlainText(result.unsent.join(u'\n'));
        ShowNotice(QStringLiteral("已取消发送：已发送%1个号码，其余%2个号码留在号码框中。")
                       .arg(result.sent)
                       .arg(result.unsent.size()),
                   this);
    }
    // The balance is read again after every ended send while logged in.
    if (loggedIn_)
        queryBalance();
}

// ---- A send that did not end ----

namespace {

// What the worker found when looking for this account's unfinished send, handed to the window
// side.
struct Unfinished {
    std::shared_ptr<SmsSend> send; // none: no journal of this account
    SmsBatchResult result;
    bool finished = false; // every number went: logged, journal removed
    bool failed = false;   // the journal or the log could not be written
};

} // namespace

void TmsgForm::resumeUnfinished() {
    background_.run<std::shared_ptr<Unfinished>>(
        [account = user_, journalPath = smsJournalPath(), logPath = cloud::smsLogPath()] {
            auto u = std::make_shared<Unfinished>();
            SmsJournal journal(journalPath);
            // Any journal is read, but only one belonging to the logged-in account is taken up.
            const std::optional<SmsSend> read = journal.read();
            // Another account's send waits for that account's login.
            if (!read || read->account != account)
                return u;
            u->send = std::make_shared<SmsSend>(*read);
            // A stop flag that is never raised, so this first pass over the journal cannot be
            // cancelled.
            const std::atomic_bool never{false};
            // The batches that may have gone are asked again by their key: nothing goes twice.
            u->result = continueSmsSend(*u->send, journal, true, never);
            u->failed = u->result.journalFailed;
            // When nothing remains, the send is logged and its journal ended here, without asking
            // the owner.
            if (!u->result.noAnswer && !u->failed && u->send->remaining().isEmpty()) {
                u->finished = finishSmsSend(*u->send, journal, logPath);
                u->failed = !u->finished;
            }
            return u;
        },
        [this](std::shared_ptr<Unfinished> u) {
            if (!u->send)
                return;
            // A resume that reached no gateway only pauses again; the journal stays for the next
            // login.
            if (u->result.noAnswer)
                return ShowNotice(kSendPaused, this);
            if (u->failed)
                return ShowError(QStringLiteral("无法写入群发记录：") + smsJournalPath(), this);
            if (u->finished)
                return showSendResult(u->result, u->send->invalid);
            // Otherwise the owner chooses. Yes continues through runSend with fresh false, so the
            // existing journal is used rather than refused.
            const QStringList rest = u->send->remaining();
            if (AskYesNo(QStringLiteral("上次群发没有完成：已发送%1个号码，还有%2个号码未发送。是否继续发送？")
                             .arg(u->send->answeredCount())
                             .arg(rest.size()),
                         this))
                return runSend(u->send, false);
            // No: what went is logged, the rest waits in the box.
            numbersBox->setPlainText(rest.join(u'\n'));
            // The old message is filled in only when the box is empty, so typed text is kept.
            if (messageBox->toPlainText().isEmpty())
                messageBox->setPlainText(u->send->message);
            // Choosing no still logs the numbers that went and ends the journal, so the next fresh
            // send is not blocked.
            background_.run<bool>(
                [send = u->send, journalPath = smsJournalPath(), logPath = cloud::smsLogPath()] {
                    SmsJournal journal(journalPath);
                    return finishSmsSend(*send, journal, logPath);
                },
                [this, send = u->send](bool logged) {
                    if (!logged)
                        return ShowError(QStringLiteral("无法写入发送记录：") + cloud::smsLogPath(), this);
                    // The result shown is rebuilt from the send record itself.
                    showSendResult(smsSendResult(*send), send->invalid);
                });
        });
}

// ---- The log ----

void TmsgForm::refreshLog() {
    // The log of years of sends is read on a worker, not on the window's thread.
    refreshBtn->setEnabled(false);
    background_.run<std::optional<QString>>(
        [path = cloud::smsLogPath()]() -> std::optional<QString> {
            QString text;
            // A missing log file reads as an empty log; only a file that exists but cannot be read
            // is an error.
            if (QFile::exists(path) && !readTextFile(path, text))
                return std::nullopt;
            return text;
        },
        [this](std::optional<QString> text) {
            refreshBtn->setEnabled(true);
            if (!text)
                return ShowError(QStringLiteral("无法读取发送记录：") + cloud::smsLogPath(), this);
            logBox->setPlainText(*text);
        });
}

void TmsgForm::clearLog() {
    // The view is emptied only after the log file was cleared.
    if (!cloud::clearSmsLog(cloud::smsLogPath()))
        return ShowError(QStringLiteral("无法清除发送记录：") + cloud::smsLogPath(), this);
    logBox->clear();
}

} // namespace shop::console
