// "短信群发": the shop's SMS account (login, logout, balance, password), members picked from a
// list or numbers typed by hand, the content check, the send in batches with its progress
// window, and the send log. Every call to the gateway runs on a worker thread.
#pragma once

#include "console/shell/background.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace shop::db {
class Connection;
}

namespace shop::console {

class SmsMemberModel;
struct SmsBatchResult;
struct SmsSend;

class TmsgForm : public QDialog {
    Q_OBJECT
public:
    // `openpage` opens a web address (the main window's); `siteBase` is the maker's web site.
    TmsgForm(db::Connection& connection, QString siteBase, std::function<void(const QString&)> openpage,
             QWidget* parent = nullptr);
    ~TmsgForm() override;

    bool loggedIn() const { return loggedIn_; }
    // Gateway calls, the member read or a send still running (tests wait for them).
    int pendingCalls() const { return background_.pending(); }

    void done(int result) override;

    // Top panel.
    QLineEdit* userEdit = nullptr;
    QLineEdit* passEdit = nullptr;
    QPushButton* loginBtn = nullptr;
    QPushButton* logoutBtn = nullptr;
    QPushButton* balanceBtn = nullptr;
    QPushButton* passwordBtn = nullptr;
    QLabel* siteLink = nullptr;
    QPushButton* registerBtn = nullptr;
    QPushButton* payBtn = nullptr;
    // Status bar.
    QLabel* loginState = nullptr;
    QLabel* accountState = nullptr;
    QLabel* balanceState = nullptr;
    QLabel* sendState = nullptr;

    QTabWidget* tabs = nullptr;
    // "会员群发"
    QTableView* memberView = nullptr;
    SmsMemberModel* memberModel = nullptr;
    QLabel* memberCount = nullptr;
    QCheckBox* allBox = nullptr;
    QPushButton* memberSendBtn = nullptr;
    // "自定义号码"
    QPlainTextEdit* numbersBox = nullptr;
    QLabel* numbersCount = nullptr;
    QPlainTextEdit* messageBox = nullptr;
    QLabel* contentHint = nullptr;
    QLabel* remaining = nullptr;
    QPushButton* checkNumbersBtn = nullptr;
    QPushButton* checkContentBtn = nullptr;
    QPushButton* sendBtn = nullptr;
    QWidget* resultPanel = nullptr;
    QPlainTextEdit* acceptedBox = nullptr;
    QPlainTextEdit* refusedBox = nullptr;
    QPushButton* backBtn = nullptr;
    // "发送记录"
    QPlainTextEdit* logBox = nullptr;
    QPushButton* refreshBtn = nullptr;
    QPushButton* clearBtn = nullptr;
    // The progress window of a send, while one runs.
    QDialog* progress = nullptr;
    QLabel* progressText = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    QWidget* buildAccountPanel();
    QWidget* buildMemberTab();
    QWidget* buildNumbersTab();
    QWidget* buildLogTab();
    void autoLogin();
    void login();
    void logout();
    void showLoggedIn();
    void queryBalance();
    void changePassword();
    void checkNumbers();
    void checkContent();
    void send();
    void startBatches(const QStringList& valid, const QStringList& invalid, const QString& message);
    // Sends `send` under the progress window: `fresh` when its journal is still to be begun.
    void runSend(std::shared_ptr<SmsSend> send, bool fresh);
    void batchesDone(const SmsBatchResult& result, const QStringList& invalid);
    void showSendResult(const SmsBatchResult& result, const QStringList& invalid);
    // After a login: a send the journal holds for this account is asked again and, when
    // numbers remain, the owner chooses to go on or to keep them in the box.
    void resumeUnfinished();
    void refreshLog();
    void clearLog();
    void positionResultPanel();
    bool eventFilter(QObject* watched, QEvent* event) override;

    db::Connection& connection_;
    QString siteBase_;
    std::function<void(const QString&)> openpage_;
    QString servers_;
    QString user_;
    bool loggedIn_ = false;
    std::shared_ptr<std::atomic_bool> cancel_;
    BackgroundCalls background_;
};

// The gateway's address list of cloud.ini, and the first address alone.
QString smsServers();
QString firstSmsServer(const QString& servers);

} // namespace shop::console
