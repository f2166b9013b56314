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

class Goodsbrwsheet;
class goodsquerysheet;
class pricesheet;
class MemberPage;
class SellerPage;
class SettingPage;
class TDM;
class DayPage;        // statistics
class MonthPage;      // statistics
class YearPage;       // statistics
class StockPage;      // statistics
class SalesStaffPage; // statistics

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
    // The short notice of a command whose window comes with a later version.
    void notProvided();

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

    // Adds a page to the stack (hidden until showPage). Pages are made when their button is
    // first pressed, so an idle console holds none of their rows.
    void addPage(QWidget* page);
    // Opens an address with the desktop's default handler (web pages of the SMS window).
    void openpage(const QString& address);

    // Ribbon commands that this window carries out itself.
    void sellerBtnClick();
    void aboutBtnClick();
    void updateBtnClick();
    void Timer1Timer();
    void Timer3Timer();

    // Ribbon commands of the page families, each defined in the family's own
    // mainform_<family>.cpp. The ribbon asks CheckFullRights before the ones its table marks;
    // the commands themselves need not. Until a family's pages exist its commands say
    // "该功能尚未提供" (notProvided).

    // ---- Members (mainform_members.cpp) ----
    void memberBrowseClick(); // 会员浏览: memberSheet
    void memberEntryClick();  // 会员录入: modal member entry
    void smsClick();          // 短信群发: modal SMS window
    void pointsClick();       // 积分设置 (full rights): modal points settings
    MemberPage* memberSheet = nullptr;
    // ---- end Members ----

    // ---- Goods (mainform_goods.cpp) ----
    void goodsBrowseClick(); // 商品浏览: Goodsbrwsheet, "所有商品"
    void goodsQueryClick();  // 商品查询 (full rights): goodsquerysheet
    void goodsEntryClick();  // 商品录入: modal goods entry
    void priceClick();       // 时段价格: pricesheet
    void servicesClick();    // 服务管理: Goodsbrwsheet, "所有服务"
    void barcodeClick();     // 条码打印: modal barcode labels
    // The goods page, made when first needed.
    Goodsbrwsheet* goodsPage();
    Goodsbrwsheet* Goodsbrwsheet_ = nullptr;
    goodsquerysheet* goodsquerysheet_ = nullptr;
    pricesheet* pricesheet_ = nullptr;
    // ---- end Goods ----

    // ---- Statistics (mainform_stats.cpp) ----
    void dayStatsClick();   // 日统计 (full rights): ritongjisheet
    void monthStatsClick(); // 月统计 (full rights): yuetongjiSheet
    void yearStatsClick();  // 年统计 (full rights): niantongjiSheet
    void stockStatsClick(); // 库存统计 (full rights): kucunSheet
    void salesStaffClick(); // 销售人员: SalesSheet
    DayPage* ritongjisheet = nullptr;
    MonthPage* yuetongjiSheet = nullptr;
    YearPage* niantongjiSheet = nullptr;
    StockPage* kucunSheet = nullptr;
    SalesStaffPage* SalesSheet = nullptr;
    // ---- end Statistics ----

    // ---- Settings (mainform_settings.cpp) ----
    void settingsClick();     // 选项设置 (full rights): settingSheet
    void servicesShopClick(); // 增值服务: modal value-added services window
    SettingPage* settingSheet = nullptr;
    // ---- end Settings ----

    // Background requests still running (tests wait for them).
    int pendingRequests() const { return background_.pending(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QList<RibbonButton> ribbonButtons();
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
