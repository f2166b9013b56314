/*
 * Builds and runs the console's main window; FormCreate must be called after construction. It
 * builds the ribbon and pages once and starts the shop-id request. It then runs the login and, for
 * an unset shop, the first-run wizard, before setting the caption, starting the timers and showing
 * the start page. Cloud work (shop id, news page, version query) runs on BackgroundCalls with a
 * copy of cloud_. Results come back on the window's thread, where they change the data module, the
 * caption or the start page. The data module and session are references that must outlive the
 * window.
 */
#include "console/shell/mainform.h"

#include "console/grid/datagrid.h"
#include "console/shell/aboutform.h"
#include "console/shell/consoledm.h"
#include "console/shell/loginform.h"
#include "console/shell/ribbon.h"
#include "console/shell/sellerpage.h"
#include "db/messages.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <malloc.h>

namespace shop::console {

QString mainCaption(const QString& versionstr, const QString& shopId) {
    return QStringLiteral("Corvana会员管理系统") + versionstr + QStringLiteral("  [ 店铺ID：") + shopId +
           QStringLiteral(" ]");
}

QString GetVersionText() {
    return QStringLiteral(SHOP_VERSION_TEXT);
}

void startUpdater(const QString& url) {
    const QString updater = QCoreApplication::applicationDirPath() + QStringLiteral("/ledgerwick-update");
    const QFileInfo info(updater);
    // The updater starts detached, with the download address as its one argument and the shop
    // folder as its working directory. When it is missing, not executable or fails to start, the
    // address opens in the default browser instead.
    if (info.isFile() && info.isExecutable() && QProcess::startDetached(updater, {url}, AppPath()))
        return;
    QDesktopServices::openUrl(QUrl(url));
}

TmainForm::TmainForm(TDM& dm, ConsoleSession& session, CloudCalls cloud, QWidget* parent)
    : QMainWindow(parent), launchUpdater(&startUpdater), dm_(dm), session_(session), cloud_(std::move(cloud)),
      background_(this) {
    setObjectName(QStringLiteral("TmainForm"));
}

TmainForm::~TmainForm() {
    // Removes the observer set in FormCreate, so the connection does not call back into a window
    // that is gone.
    dm_.connection().setWaitObserver({});
}

QList<RibbonButton> TmainForm::ribbonButtons() {
    // run wraps a member command as a callable for the ribbon. fullRights also puts
    // CheckFullRights first, so a limited user sees the notice and the command does not run.
    auto run = [this](void (TmainForm::*command)()) { return [this, command] { (this->*command)(); }; };
    // Entries for the owner and the shop manager only.
    auto fullRights = [this](void (TmainForm::*command)()) {
        return [this, command] {
            if (CheckFullRights())
                (this->*command)();
        };
    };
    const QString members = QStringLiteral("会员管理");
    const QString goods = QStringLiteral("消费项目");
    const QString stats = QStringLiteral("统计查询");
    const QString system = QStringLiteral("系统设置");
    const QString services = QStringLiteral("增值服务");
    return {
        {members, QStringLiteral("会员"), QStringLiteral("会员浏览"), run(&TmainForm::memberBrowseClick)},
        {members, QStringLiteral("会员"), QStringLiteral("会员录入"), run(&TmainForm::memberEntryClick)},
        {members, QStringLiteral("会员"), QStringLiteral("短信群发"), run(&TmainForm::smsClick)},
        {members, QStringLiteral("积分"), QStringLiteral("积分设置"), fullRights(&TmainForm::pointsClick)},
        {goods, QStringLiteral("商品管理"), QStringLiteral("商品浏览"), run(&TmainForm::goodsBrowseClick)},
        {goods, QStringLiteral("商品管理"), QStringLiteral("商品查询"), fullRights(&TmainForm::goodsQueryClick)},
        {goods, QStringLiteral("商品管理"), QStringLiteral("商品录入"), run(&TmainForm::goodsEntryClick)},
        {goods, QStringLiteral("商品管理"), QStringLiteral("时段价格"), run(&TmainForm::priceClick)},
        {goods, QStringLiteral("服务项目"), QStringLiteral("服务管理"), run(&TmainForm::servicesClick)},
        {stats, QStringLiteral("统计"), QStringLiteral("日统计"), fullRights(&TmainForm::dayStatsClick)},
        {stats, QStringLiteral("统计"), QStringLiteral("月统计"), fullRights(&TmainForm::monthStatsClick)},
        {stats, QStringLiteral("统计"), QStringLiteral("年统计"), fullRights(&TmainForm::yearStatsClick)},
        {stats, QStringLiteral("统计"), QStringLiteral("库存统计"), fullRights(&TmainForm::stockStatsClick)},
        {system, QStringLiteral("设置"), QStringLiteral("选项设置"), fullRights(&TmainForm::settingsClick)},
        {system, QStringLiteral("系统用户"), QStringLiteral("用户管理"), run(&TmainForm::sellerBtnClick)},
        {system, QStringLiteral("销售员"), QStringLiteral("销售人员"), run(&TmainForm::salesStaffClick)},
        {system, QStringLiteral("条码"), QStringLiteral("条码打印"), run(&TmainForm::barcodeClick)},
        {system, QStringLiteral("版权"), QStringLiteral("关于软件"), run(&TmainForm::aboutBtnClick)},
        {system, QStringLiteral("版权"), QStringLiteral("升级更新"), run(&TmainForm::updateBtnClick)},
        {services, QStringLiteral("增值服务"), QStringLiteral("增值服务"), run(&TmainForm::servicesShopClick)},
    };
}

void TmainForm::buildWindow() {
    // Guards against building a second ribbon and page stack when FormCreate runs again.
    if (ribbon)
        return;
    ribbon = new Ribbon(ribbonButtons(), this);
    QAction* exitAction = ribbon->appMenu->addAction(QStringLiteral("退出"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    browersheet = new QWidget(pages);
    browersheet->setObjectName(QStringLiteral("browersheet"));
    WebBrowser = new QTextBrowser(browersheet);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setFrameShape(QFrame::NoFrame);
    WebBrowser->setOpenLinks(false);
    // The start page is a picture of the shop's news, not a document to work with: no menu.
    WebBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    WebBrowser->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    auto* browserLayout = new QVBoxLayout(browersheet);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->addWidget(WebBrowser);
    pages->addWidget(browersheet);
    sellerSheet = new SellerPage(dm_.seller, pages);
    pages->addWidget(sellerSheet);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    layout->addWidget(pages, 1);
    setCentralWidget(central);
    resize(1100, 720);

    Timer1 = new QTimer(this);
    // Timer1 trims the heap every 2 s for as long as the window runs; Timer3 fires once, 3 s after
    // login, for the version check.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TmainForm::Timer1Timer);
    Timer3 = new QTimer(this);
    Timer3->setInterval(3000);
    Timer3->setSingleShot(true);
    connect(Timer3, &QTimer::timeout, this, &TmainForm::Timer3Timer);
}

bool TmainForm::FormCreate() {
    autoexit = false;
    versionstr = GetVersionText();
    buildWindow();
    showPage(browersheet);
    ribbon->showTab(QStringLiteral("会员管理"));

    // Started before the login so the request runs while the user types. It does nothing when
    // offline or when the file already has an id.
    RequestShopId();

    TloginForm login(dm_.connection(), session_, this);
    if (!login.run())
        return false;

    const QString shopName =
        dm_.shopInfo.rowCount() > 0 ? dm_.shopInfo.value(0, QStringLiteral("shop_name")).toString() : QString();
    // An empty shop name, or the default one, means the shop has not been set up, so the wizard
    // opens.
    if (shopName.isEmpty() || shopName == QStringLiteral("店铺会员管理系统"))
        openFirstRunWizard();

    // The caption stays unset until now, so an id that arrives during the login does not appear
    // before anyone has logged in.
    captionShown_ = true;
    updateCaption();
    Timer1->start();
    Timer3->start();
    showStartPage();

    // A statement that waits for the till's lock shows the busy pointer while it waits.
    dm_.connection().setWaitObserver([](bool waiting) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    return true;
}

void TmainForm::updateCaption() {
    if (captionShown_)
        setWindowTitle(mainCaption(versionstr, dm_.ShopId));
}

void TmainForm::RequestShopId() {
    if (!dm_.NetOnline || !dm_.ShopId.isEmpty())
        return;
    // A copy for the worker thread, so it shares no CloudCalls object with the window.
    CloudCalls cloud = cloud_;
    background_.run<std::optional<QString>>([cloud]() mutable { return cloud.RequestShopId(); },
                                            [this](std::optional<QString> id) {
                                                if (id)
                                                    storeShopId(*id);
                                            });
}

void TmainForm::storeShopId(const QString& id) {
    try {
        // Every shop_info row gets the id, and the view is refreshed so later reads of shopid see
        // it.
        dm_.connection().exec(QStringLiteral("update shop_info set shopid=:shopid"), {{QStringLiteral("shopid"), id}});
        dm_.shopInfo.refresh();
    } catch (const db::DbError& e) {
        // The id is kept for this run and asked for again at the next start.
        ShowError(QStringLiteral("无法保存店铺ID：") + e.message(), this);
    }
    // Set even when saving failed, so this run still shows the id.
    dm_.ShopId = id;
    updateCaption();
}

void TmainForm::showStartPage() {
    QString html;
    QFile local(AppPath() + QStringLiteral("help/first.htm"));
    if (!local.open(QIODevice::ReadOnly)) {
        // A shop folder from before the help page shipped: the program's own copy.
        local.setFileName(QStringLiteral(":/shipped/help/first.htm"));
        // If neither file opens, readAll gives nothing and the start page is blank.
        local.open(QIODevice::ReadOnly);
    }
    html = QString::fromUtf8(local.readAll());
    WebBrowser->setHtml(html);
    if (!dm_.NetOnline)
        return;
    CloudCalls cloud = cloud_;
    background_.run<QString>([cloud]() mutable { return cloud.newsPage(); },
                             [this](QString page) {
                                 // An empty or whitespace-only answer, such as that of a failed
                                 // request, keeps the local page.
                                 if (!page.trimmed().isEmpty())
                                     WebBrowser->setHtml(page);
                             });
}

bool TmainForm::CheckFullRights() {
    if (session_.FullRights)
        return true;
    ShowNotice(QStringLiteral("您没有权限！"), this);
    return false;
}

void TmainForm::showPage(QWidget* page) {
    pages->setCurrentWidget(page);
}

QWidget* TmainForm::currentPage() const {
    return pages ? pages->currentWidget() : nullptr;
}

void TmainForm::addPage(QWidget* page) {
    pages->addWidget(page);
}

void TmainForm::openpage(const QString& address) {
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void TmainForm::notProvided() {
    ShowNotice(QStringLiteral("该功能尚未提供"), this);
}

void TmainForm::sellerBtnClick() {
    if (!CheckFullRights())
        return;
    showPage(sellerSheet);
}

void TmainForm::aboutBtnClick() {
    TaboutForm about(versionstr, dm_.ShopId, this);
    ui::execModal(about);
}

void TmainForm::Timer1Timer() {
    // Give back to the system what the heap no longer uses.
    malloc_trim(0);
}

void TmainForm::Timer3Timer() {
    Timer3->stop();
    if (!dm_.NetOnline)
        return;
    CloudCalls cloud = cloud_;
    const QString version = versionstr;
    background_.run<std::optional<QString>>([cloud, version]() mutable { return cloud.QueryNewVersion(version); },
                                            [this](std::optional<QString> url) {
                                                if (!url)
                                                    return;
                                                update_url = *url;
                                                // The download address is kept even when the user
                                                // declines.
                                                if (AskYesNo(QStringLiteral("发现官方最新版本,是否马上更新？"), this))
                                                    startUpdate();
                                            });
}

void TmainForm::updateBtnClick() {
    // updateRunning_ and the disabled button keep a second query from starting while one runs.
    // Both are reset when the answer comes back.
    if (updateRunning_)
        return;
    if (!dm_.NetOnline) {
        // When offline, the button reports the version as current without asking the cloud.
        ShowNotice(QStringLiteral("已经是最新版本"), this);
        return;
    }
    updateRunning_ = true;
    ribbon->button(QStringLiteral("升级更新"))->setEnabled(false);
    CloudCalls cloud = cloud_;
    const QString version = versionstr;
    background_.run<std::optional<QString>>([cloud, version]() mutable { return cloud.QueryNewVersion(version); },
                                            [this](std::optional<QString> url) {
                                                updateRunning_ = false;
                                                ribbon->button(QStringLiteral("升级更新"))->setEnabled(true);
                                                if (!url) {
                                                    ShowNotice(QStringLiteral("已经是最新版本"), this);
                                                    return;
                                                }
                                                update_url = *url;
                                                startUpdate();
                                            });
}

void TmainForm::startUpdate() {
    if (launchUpdater)
        launchUpdater(update_url);
    // autoexit makes closeEvent accept without asking whether to quit.
    autoexit = true;
    close();
}

void TmainForm::closeEvent(QCloseEvent* event) {
    if (autoexit) {
        event->accept();
        return;
    }
    if (!AskYesNo(QStringLiteral("是否退出会员管理系统？"), this)) {
        event->ignore();
        return;
    }
    // The timers stop only on a confirmed close; a declined close leaves them running.
    Timer1->stop();
    Timer3->stop();
    event->accept();
}

} // namespace shop::console
