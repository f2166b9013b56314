/*
 * Runs the three-page first-run dialog: the shop's name and trade, then the receipt title and
 * printer, then the shop's WeChat code. Each step button checks its text with checkShopText, saves
 * through firstrunsetup's functions, refreshes dm_.shopInfo and moves to the next page. Step 2
 * also starts loadQrPage, which fetches the code page on a background call and hands it to
 * QrBrowser. Finishing keeps the shop's cloud profile in profile_ when there is one and accepts
 * the dialog.
 */
#include "console/wizard/wizardform.h"

#include "cloud/cloudconfig.h"
#include "console/shell/consoledm.h"
#include "console/wizard/firstrunsetup.h"
#include "db/dberror.h"
#include "db/messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace shop::console {

QrBrowser::QrBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Links are never followed and no context menu is offered, so the code page stays the only
    // thing shown.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
}

void QrBrowser::showPage(const QrPage& page) {
    base_ = page.address;
    // Pictures of an earlier page are dropped; a page that did not answer clears the view.
    pictures_.clear();
    if (!page.answered) {
        clear();
        return;
    }
    if (!page.picture.isEmpty()) {
        // A bare picture is keyed by the page's own address and shown through a one-image HTML
        // page naming that address.
        pictures_.insert(page.address.toString(), QImage::fromData(page.picture));
        setHtml(
            QStringLiteral("<p align=\"center\"><img src=\"%1\"></p>").arg(page.address.toString().toHtmlEscaped()));
        return;
    }
    for (const auto& [url, bytes] : page.pictures)
        pictures_.insert(url.toString(), QImage::fromData(bytes));
    setHtml(page.html);
}

QVariant QrBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource)
        return {};
    // Resolves the name against base_ the same way fetchQrPage resolved the sources, so the keys
    // match; anything not fetched, a picture that did not decode, and every other resource type
    // come back empty.
    const auto it = pictures_.constFind(base_.resolved(name).toString());
    if (it == pictures_.constEnd() || it->isNull())
        return {};
    return *it;
}

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QHBoxLayout* buttonRow(QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    return row;
}

} // namespace

TwizardForm::TwizardForm(TDM& dm, const QStringList& installedPrinters, QWidget* parent)
    : QDialog(parent), dm_(dm), calls_(this) {
    setObjectName(QStringLiteral("wizardForm"));
    setWindowTitle(QStringLiteral("初次使用，请先进行简短的三步设置"));

    PageControl1 = new QStackedWidget(this);
    TabSheet1 = buildShopPage();
    TabSheet2 = buildPrintPage();
    TabSheet3 = buildWechatPage();
    for (QWidget* sheet : {TabSheet1, TabSheet2, TabSheet3})
        PageControl1->addWidget(sheet);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);

    shopidEdit->setText(dm_.ShopId);
    // A shop going through the setup again (its data cleared) sees the title it has.
    if (dm_.shopInfo.rowCount() > 0)
        printtitleEdit->setText(dm_.shopInfo.value(0, QStringLiteral("print_title")).toString());
    const TillPrinting till = readTillPrinting(tillSettingsPath());
    const PrinterChoices printers = printerChoices(installedPrinters, till.printingOff, till.printer);
    printerCbx->addItems(printers.entries);
    printerCbx->setCurrentIndex(printers.selected);

    // Only these four boxes get eventFilter; the buttons are not filtered.
    for (QWidget* box : {static_cast<QWidget*>(shopnameEdit), static_cast<QWidget*>(shoptypeCBX),
                         static_cast<QWidget*>(printtitleEdit), static_cast<QWidget*>(printerCbx)})
        box->installEventFilter(this);

    resize(560, 440);
    showSheet(TabSheet1);
}

TwizardForm::~TwizardForm() {
    // The code page's request ends at once; the calls then finish quickly.
    stop_->store(true);
}

QWidget* TwizardForm::buildShopPage() {
    auto* sheet = new QWidget;
    shopidEdit = new QLineEdit(sheet);
    shopidEdit->setEnabled(false);
    shopnameEdit = new QLineEdit(sheet);
    shoptypeCBX = new QComboBox(sheet);
    shoptypeCBX->addItems(shopTypes());
    // No trade is chosen at first, so an untouched box leaves currentText empty and the profile's
    // industry_type blank.
    shoptypeCBX->setCurrentIndex(-1);
    shoptypeCBX->setPlaceholderText(QStringLiteral("请选择"));
    step1Btn = new QPushButton(QStringLiteral("下一步"), sheet);
    connect(step1Btn, &QPushButton::clicked, this, &TwizardForm::step1BtnClick);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("店铺ID："), shopidEdit);
    form->addRow(QStringLiteral("店铺名称："), shopnameEdit);
    form->addRow(QStringLiteral("店铺类型："), shoptypeCBX);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(heading(QStringLiteral("店铺设置"), sheet));
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttonRow(step1Btn));
    // The disabled id box takes no focus, so Tab runs name, trade, button.
    setTabOrder(shopnameEdit, shoptypeCBX);
    setTabOrder(shoptypeCBX, step1Btn);
    return sheet;
}

QWidget* TwizardForm::buildPrintPage() {
    auto* sheet = new QWidget;
    printtitleEdit = new QLineEdit(sheet);
    printerCbx = new QComboBox(sheet);
    step2Btn = new QPushButton(QStringLiteral("下一步"), sheet);
    connect(step2Btn, &QPushButton::clicked, this, &TwizardForm::step2BtnClick);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("小票标题："), printtitleEdit);
    form->addRow(QStringLiteral("选择打印机："), printerCbx);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(heading(QStringLiteral("打印设置"), sheet));
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttonRow(step2Btn));
    setTabOrder(printtitleEdit, printerCbx);
    setTabOrder(printerCbx, step2Btn);
    return sheet;
}

QWidget* TwizardForm::buildWechatPage() {
    auto* sheet = new QWidget;
    WebBrowser1 = new QrBrowser(sheet);
    WebBrowser1->setMinimumSize(300, 230);
    auto* hint = new QLabel(QStringLiteral("打开微信“扫一扫”,关注后即可接收订单、日结等通知"), sheet);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    step3Btn = new QPushButton(QStringLiteral("完成"), sheet);
    connect(step3Btn, &QPushButton::clicked, this, &TwizardForm::step3BtnClick);

    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(heading(QStringLiteral("微信设置"), sheet));
    layout->addWidget(WebBrowser1, 1);
    layout->addWidget(hint);
    layout->addLayout(buttonRow(step3Btn));
    return sheet;
}

void TwizardForm::showSheet(QWidget* sheet) {
    // The id may have come from the cloud while the window was open.
    shopidEdit->setText(dm_.ShopId);
    PageControl1->setCurrentWidget(sheet);
    // Each page puts the cursor in its first box, or on the finish button.
    if (sheet == TabSheet1)
        shopnameEdit->setFocus();
    else if (sheet == TabSheet2)
        printtitleEdit->setFocus();
    else
        step3Btn->setFocus();
}

bool TwizardForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter are caught.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on, as Tab does; it never presses a button by itself.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TwizardForm::refreshShopInfo() {
    // Errors from re-reading are shown rather than thrown, so a saved step still moves on.
    try {
        dm_.shopInfo.refresh();
    } catch (const db::DbError& e) {
        // What was typed is stored; only the console's view of it could not be read again.
        ShowError(e.message(), this);
    }
}

void TwizardForm::step1BtnClick() {
    const QString name = shopnameEdit->text();
    // Nothing is saved until the name passes the checks; a failed check or save keeps the first
    // page open with the cursor in the name.
    if (const std::optional<QString> problem = checkShopText(QStringLiteral("店铺名称"), name)) {
        ShowNotice(*problem, this);
        shopnameEdit->setFocus();
        return;
    }
    if (const std::optional<QString> failure = saveShopName(dm_.connection(), name)) {
        ShowError(*failure, this);
        shopnameEdit->setFocus();
        return;
    }
    // The dataset is read again so the console sees the new name at once.
    refreshShopInfo();
    showSheet(TabSheet2);
}

void TwizardForm::step2BtnClick() {
    const QString title = printtitleEdit->text();
    if (const std::optional<QString> problem = checkShopText(QStringLiteral("小票标题"), title)) {
        ShowNotice(*problem, this);
        printtitleEdit->setFocus();
        return;
    }
    // The printer is passed as the combo's text, so the noPrinterEntry text is what switches
    // printing off.
    if (const std::optional<QString> failure =
            saveReceiptSetup(dm_.connection(), tillSettingsPath(), title, printerCbx->currentText())) {
        ShowError(*failure, this);
        printtitleEdit->setFocus();
        return;
    }
    refreshShopInfo();
    showSheet(TabSheet3);
    // The code page is fetched only after the title and printer are saved and the third page is
    // showing.
    loadQrPage();
}

void TwizardForm::loadQrPage() {
    // A shop not set up for the cloud asks nothing: the page stays empty.
    if (!QFileInfo::exists(cloud::CloudConfig::filePath())) {
        // Emitted here as well, so qrPageDone also comes when no fetch is made.
        emit qrPageDone();
        return;
    }
    const cloud::CloudConfig config = cloud::CloudConfig::load();
    qrAddress_ = qrPageAddress(config.apiBase, dm_.ShopId);
    cloud::HttpLimits limits = cloud::HttpLimits::forApi(config);
    // One deadline covers the page and all its pictures, at least one second even when the
    // configured total is zero or less.
    limits.endingIn(std::max(1, config.totalTimeoutSeconds));
    // The worker copies the shared flag and the address, so it reads no member of the dialog; the
    // destructor's store reaches the request through limits.stop.
    std::shared_ptr<std::atomic<bool>> stop = stop_;
    const QString address = qrAddress_;
    calls_.run<QrPage>(
        [address, limits, stop]() mutable {
            limits.stop = stop.get();
            return fetchQrPage(address, limits);
        },
        [this](QrPage page) {
            WebBrowser1->showPage(page);
            emit qrPageDone();
        });
}

void TwizardForm::step3BtnClick() {
    const QString shopId = dm_.ShopId;
    const QString name = shopnameEdit->text();
    // Without both an id and a name, profile_ is not assigned.
    if (sendsProfile(shopId, name))
        profile_ = shopProfile(shopId, name, shoptypeCBX->currentText());
    accept();
}

} // namespace shop::console
