// The console's main window "Corvana会员管理系统": the second half of the start-up (shop id,
// login, first-run wizard), the ribbon over a stack of pages, the start page, the update check
// and the exit question.
#pragma once

#include "console/shell/background.h"
#include "console/shell/cloudcalls.h"
#include "console/shell/ribbon.h"
#include "console/shell/session.h"

#include <QMainWindow>

#include <functional>

class QStackedWidget;
class QTextBrowser;
class QTimer;

namespace shop::console {

class SellerPage;
class TDM;

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    TmainForm(TDM& dm, ConsoleSession& session, CloudCalls cloud, QWidget* parent = nullptr);
    ~TmainForm() override;

    // The creation steps in their order, the login among them. False when nobody logged in:
    // the program then ends.
    bool FormCreate();

    TDM& dm() { return dm_; }
    ConsoleSession& session() { return session_; }

    // True when the user has full rights; otherwise says "您没有权限！".
    bool CheckFullRights();
    // Brings a page of the stack to the front.
    void showPage(QWidget* page);
    QWidget* currentPage() const;

    // The first-run wizard, for a shop without a name of its own.
    virtual void openFirstRunWizard();
    // Starts the updater on `url`; by default the updater program beside the executable, or
    // the desktop's handler for the address when there is none.
    std::function<void(const QString& url)> launchUpdater;

    QString versionstr;
    QString update_url;
    bool autoexit = false;

    Ribbon* ribbon = nullptr;
    QStackedWidget* pages = nullptr;
    QTextBrowser* WebBrowser = nullptr; // on browersheet
    QWidget* browersheet = nullptr;
    SellerPage* sellerSheet = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer3 = nullptr;

    // Ribbon commands that this window carries out itself.
    void sellerBtnClick();
    void aboutBtnClick();
    void updateBtnClick();
    void Timer1Timer();
    void Timer3Timer();

    // Background requests still running (tests wait for them).
    int pendingRequests() const { return background_.pending(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QList<RibbonButton> ribbonButtons();
    void notProvided();
    void RequestShopId();
    void storeShopId(const QString& id);
    void updateCaption();
    void showStartPage();
    void startUpdate();

    TDM& dm_;
    ConsoleSession& session_;
    CloudCalls cloud_;
    BackgroundCalls background_;
    bool captionShown_ = false;
    bool updateRunning_ = false;
};

// The window's caption: "Corvana会员管理系统" + version + "  [ 店铺ID：" + id + " ]".
QString mainCaption(const QString& versionstr, const QString& shopId);
// This program's version: the major and minor numbers of the project, joined by ".".
QString GetVersionText();
// The updater program beside the executable, or the desktop's handler for the address.
void startUpdater(const QString& url);

} // namespace shop::console
