/*
 * Builds the till's settings dialog: three pages in a stack, switched by a group of checkable
 * buttons, filled from the settings file as it was read when the window opened (opened_). Some
 * controls act at once: the hue slider through a short timer, the background and full-screen
 * switches through the main form, the pictures through single-key writes, and the display test
 * through a timer. All other controls take effect only when "确定" collects them with chosen(),
 * checks the shortcut labels, writes them in one batch and asks the main form to read the file
 * again. The constructor builds the pages first, then fills them, and only then connects the
 * controls, so filling them fires none of the handlers.
 */
#include "till/settings/settingform.h"

#include "db/messages.h"
#include "platform/inifile.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/hardware/poledisplay.h"
#include "till/mainform.h"
#include "till/receipt/receiptprinter.h"
#include "till/settings/backgroundwindow.h"
#include "till/settings/mubanform.h"
#include "till/settings/settingsfile.h"
#include "till/settings/shortcutkey.h"
#include "till/tillstyle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// The index in comCbx is the port number minus one, so index 0 is COM1; showSettings treats a
// saved value of kPorts or more as no port chosen.
constexpr int kPorts = 7; // COM1 to COM7
// Time between opening the display for a test and sending the test pattern to it.
constexpr int kDisplayTestDelayMs = 500;
// Size of both picture buttons; their icons are 8 px smaller each way, 142x88.
const QSize kPictureSize(150, 96);

// Gives each checkbox its member name as its object name, so it can be looked up with findChild or
// styled by name.
QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// All three page headings share the object name "pageHeading", so one style rule can reach them
// all.
QLabel* heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("pageHeading"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// One filter shared by the background picker and both receipt pictures.
QString pictureFilter() {
    return QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp)");
}

} // namespace

// opened_ is read from the file in the initializer, before any control exists, so showSettings and
// chosen() can both rely on it.
TsettingForm::TsettingForm(TmainForm& main)
    : QDialog(&main), main_(main), opened_(TillSettings::load(IniFile(TillSettings::filePath()))) {
    setObjectName(QStringLiteral("TsettingForm"));
    setWindowTitle(QStringLiteral("设置"));

    basicBtn = new QPushButton(QStringLiteral("基本设置"), this);
    basicBtn->setObjectName(QStringLiteral("basicBtn"));
    shortcutBtn = new QPushButton(QStringLiteral("快捷键"), this);
    shortcutBtn->setObjectName(QStringLiteral("shortcutBtn"));
    printBtn = new QPushButton(QStringLiteral("打印设置"), this);
    printBtn->setObjectName(QStringLiteral("printBtn"));
    // Ids 0, 1 and 2 follow the order in which the pages are added to PageControl, so the id from
    // idClicked is also the stack index. The group is exclusive, so only one page button is
    // checked at a time.
    auto* pages = new QButtonGroup(this);
    int id = 0;
    for (QPushButton* button : {basicBtn, shortcutBtn, printBtn}) {
        button->setCheckable(true);
        // A QDialog makes push buttons auto-default; without this, Enter pressed in a field could
        // click a page button.
        button->setAutoDefault(false);
        button->setMinimumSize(110, 40);
        pages->addButton(button, id++);
    }
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The pages must exist before showSettings writes into their controls.
    basicPage = buildBasicPage();
    shortcutPage = buildShortcutPage();
    printPage = buildPrintPage();
    PageControl->addWidget(basicPage);
    PageControl->addWidget(shortcutPage);
    PageControl->addWidget(printPage);
    connect(pages, &QButtonGroup::idClicked, this, &TsettingForm::showPage);

    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    // With no auto-default button, Enter in a field does not confirm the dialog; only a click on
    // "确定" does.
    okBtn->setAutoDefault(false);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn->setAutoDefault(false);
    connect(okBtn, &QPushButton::clicked, this, &TsettingForm::okBtnClick);
    // Cancel and Escape both end in done(), which still applies a pending hue.
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(basicBtn);
    side->addWidget(shortcutBtn);
    side->addWidget(printBtn);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(side);
    body->addWidget(PageControl, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    auto* root = new QVBoxLayout(this);
    root->addLayout(body, 1);
    root->addLayout(buttons);

    // Single shot: sendDisplayTest runs 500 ms after testDisplay opens the port, and a new test
    // within that time pushes it back.
    displayTest_ = new QTimer(this);
    displayTest_->setSingleShot(true);
    displayTest_->setInterval(kDisplayTestDelayMs);
    connect(displayTest_, &QTimer::timeout, this, [] { sendDisplayTest(); });
    // The look follows the slider; a quick drag is applied once it rests for a moment.
    hueApply_ = new QTimer(this);
    hueApply_->setSingleShot(true);
    // Each valueChanged restarts this 30 ms timer, so a drag whose steps come less than 30 ms
    // apart is applied once, after the last step.
    hueApply_->setInterval(30);
    connect(hueApply_, &QTimer::timeout, this, &TsettingForm::applyHue);

    // This runs before connectControls, so setting the controls here starts no display test, hue
    // change or background change. showPage(0) then opens on the basic page with its button
    // checked.
    showSettings();
    connectControls();
    showPage(0);
    // Room for the fullest page, so that the window keeps its size from page to page.
    setMinimumSize(QSize(680, 540).expandedTo(sizeHint()));
}

QWidget* TsettingForm::buildBasicPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("basicPage"));
    onlyhotkeyChk = check(page, "onlyhotkeyChk", QStringLiteral("只使用快捷键操作"));
    guxianChk = check(page, "guxianChk", QStringLiteral("启用顾客显示屏"));
    comLbl = new QLabel(QStringLiteral("顾显接口："), page);
    comCbx = new QComboBox(page);
    comCbx->setObjectName(QStringLiteral("comCbx"));
    // Item i reads "COM(i+1)", from COM1 to COM7.
    for (int port = 1; port <= kPorts; ++port)
        comCbx->addItem(QStringLiteral("COM%1").arg(port));
    yinlianChk = check(page, "yinlianChk", QStringLiteral("允许其他方式付款"));
    mohuChk = check(page, "mohuChk", QStringLiteral("条码输入框允许模糊查询"));
    opt1Chk = check(page, "opt1Chk", QStringLiteral("金额0.0x四舍五入"));
    opt2Chk = check(page, "opt2Chk", QStringLiteral("0.xx抹零计算"));
    opt3Chk = check(page, "opt3Chk", QStringLiteral("0.x四舍五入"));
    dxChk = check(page, "dxChk", QStringLiteral("开启短信通知"));
    smsPanel = new QWidget(page);
    smsPanel->setObjectName(QStringLiteral("smsPanel"));
    mobileEdit = new QLineEdit(smsPanel);
    mobileEdit->setObjectName(QStringLiteral("mobileEdit"));
    mobileEdit->setMaxLength(11);
    // Accepts from zero to eleven digits, so the field can also be left empty.
    mobileEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,11}$")), mobileEdit));
    mobileEdit->setPlaceholderText(QStringLiteral("店主手机号"));
    morethan = new QSpinBox(smsPanel);
    morethan->setObjectName(QStringLiteral("morethan"));
    // The amount is a whole number of yuan, from 0 to 10000.
    morethan->setRange(0, 10000);
    morethan->setSuffix(QStringLiteral(" 元"));
    auto* sms = new QGridLayout(smsPanel);
    // The left margin indents the SMS fields under dxChk; they are shown and hidden together as
    // one panel.
    sms->setContentsMargins(24, 0, 0, 0);
    sms->addWidget(new QLabel(QStringLiteral("接收短信手机："), smsPanel), 0, 0);
    sms->addWidget(mobileEdit, 0, 1);
    sms->addWidget(new QLabel(QStringLiteral("单笔消费超过："), smsPanel), 1, 0);
    sms->addWidget(morethan, 1, 1);
    payRemindChk = check(page, "payRemindChk", QStringLiteral("开启会员预充值消费短信提醒"));
    showIcoChk = check(page, "showIcoChk", QStringLiteral("关闭窗口显示收银台悬浮图标"));
    maxformChk = check(page, "maxformChk", QStringLiteral("启用全屏窗口"));
    beijingChk = check(page, "beijingChk", QStringLiteral("启用全屏背景"));
    bgBtn = new QPushButton(QStringLiteral("更换背景"), page);
    bgBtn->setObjectName(QStringLiteral("bgBtn"));
    bgBtn->setAutoDefault(false);
    colorBar = new QSlider(Qt::Horizontal, page);
    colorBar->setObjectName(QStringLiteral("colorBar"));
    // The slider value is stored as the "color" key.
    colorBar->setRange(0, 255);
    colorBar->setMinimumWidth(200);

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(8);
    int row = 0;
    // row is increased only where a row ends, so controls placed before the increase share that
    // row.
    grid->addWidget(heading(page, QStringLiteral("基本设置")), row++, 0, 1, 3);
    grid->addWidget(onlyhotkeyChk, row, 0);
    grid->addWidget(yinlianChk, row++, 1, 1, 2);
    grid->addWidget(guxianChk, row, 0);
    auto* port = new QHBoxLayout;
    port->addWidget(comLbl);
    port->addWidget(comCbx);
    port->addStretch();
    grid->addLayout(port, row++, 1, 1, 2);
    grid->addWidget(mohuChk, row++, 0, 1, 3);
    grid->addWidget(opt1Chk, row, 0);
    grid->addWidget(opt2Chk, row, 1);
    grid->addWidget(opt3Chk, row++, 2);
    grid->addWidget(dxChk, row, 0);
    grid->addWidget(smsPanel, row++, 1, 1, 2);
    grid->addWidget(payRemindChk, row++, 0, 1, 3);
    grid->addWidget(showIcoChk, row++, 0, 1, 3);
    grid->addWidget(maxformChk, row++, 0, 1, 3);
    grid->addWidget(beijingChk, row, 0);
    grid->addWidget(bgBtn, row++, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("界面色调："), page), row, 0);
    grid->addWidget(colorBar, row++, 1, 1, 2);
    // The extra stretching row keeps the rows at the top, and column 2 takes the spare width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

// Each field is filtered by this dialog's eventFilter, so pressing a key replaces the field's text
// instead of typing into it.
QWidget* TsettingForm::buildShortcutPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("shortcutPage"));
    auto field = [page, this](const char* name) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(3);
        edit->setMaximumWidth(80);
        // With no context menu and no drops, the only way to set the text is a key taken by
        // eventFilter. Ctrl+V is refused there as well, so the label and the key code beside it
        // change together.
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setAcceptDrops(false);
        edit->installEventFilter(this);
        return edit;
    };
    dazheEdit = field("dazheEdit");
    jifenEdit = field("jifenEdit");
    shuliangEdit = field("shuliangEdit");
    // This note is local to the page and is not kept as a member.
    auto* note = new QLabel(QStringLiteral("在框中按下要用的键。F6、F8、F7始终可用。"), page);
    note->setWordWrap(true);

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(10);
    grid->addWidget(heading(page, QStringLiteral("快捷键设置")), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("整单打折快捷键："), page), 1, 0);
    grid->addWidget(dazheEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("积分操作快捷键："), page), 2, 0);
    grid->addWidget(jifenEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("修改数量快捷键："), page), 3, 0);
    grid->addWidget(shuliangEdit, 3, 1);
    grid->addWidget(note, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* TsettingForm::buildPrintPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("printPage"));
    dayinChk = check(page, "dayinChk", QStringLiteral("暂时不使用打印机"));
    bigtitleChk = check(page, "bigtitleChk", QStringLiteral("小票标题加大打印"));
    printerCbx = new QComboBox(page);
    printerCbx->setObjectName(QStringLiteral("printerCbx"));
    printerCbx->setMinimumWidth(260);
    // Each picture is a fixed-size button that shows either the image or a text placeholder.
    auto picture = [page](const char* name) {
        auto* image = new QToolButton(page);
        image->setObjectName(QString::fromLatin1(name));
        image->setFixedSize(kPictureSize);
        image->setIconSize(kPictureSize - QSize(8, 8));
        image->setToolTip(QStringLiteral("点击选择图片"));
        return image;
    };
    // Each picture gets its own "清除" button, which writes an empty path.
    auto clear = [page](const char* name) {
        auto* button = new QPushButton(QStringLiteral("清除"), page);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    };
    logoImg = picture("logoImg");
    logoClearBtn = clear("logoClearBtn");
    qrcodeImg = picture("qrcodeImg");
    qrcodeClearBtn = clear("qrcodeClearBtn");
    mubanBtn = new QPushButton(QStringLiteral("打印模板设置"), page);
    mubanBtn->setObjectName(QStringLiteral("mubanBtn"));
    mubanBtn->setAutoDefault(false);

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(10);
    grid->addWidget(heading(page, QStringLiteral("打印设置")), 0, 0, 1, 3);
    grid->addWidget(dayinChk, 1, 0, 1, 3);
    grid->addWidget(bigtitleChk, 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("小票打印机："), page), 3, 0);
    grid->addWidget(printerCbx, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("店铺标志图片："), page), 4, 0, Qt::AlignTop);
    grid->addWidget(logoImg, 4, 1);
    grid->addWidget(logoClearBtn, 4, 2, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(new QLabel(QStringLiteral("二维码图片："), page), 5, 0, Qt::AlignTop);
    grid->addWidget(qrcodeImg, 5, 1);
    grid->addWidget(qrcodeClearBtn, 5, 2, Qt::AlignLeft | Qt::AlignBottom);
    // The template editor opens in its own modal window; its saving is separate from "确定".
    grid->addWidget(mubanBtn, 6, 0, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

void TsettingForm::showSettings() {
    const TillSettings& s = opened_;
    onlyhotkeyChk->setChecked(s.onlyhotkey);
    guxianChk->setChecked(s.guxian);
    // A saved port of 7 or more leaves no port chosen (index -1), and chosen() then keeps the
    // saved number.
    comCbx->setCurrentIndex(s.com < kPorts ? s.com : -1);
    // The port choice is shown only while the customer display is on.
    comLbl->setVisible(s.guxian);
    comCbx->setVisible(s.guxian);
    yinlianChk->setChecked(s.yinlian);
    mohuChk->setChecked(s.mohu);
    opt1Chk->setChecked(s.opt1);
    opt2Chk->setChecked(s.opt2);
    opt3Chk->setChecked(s.opt3);
    dxChk->setChecked(s.dx);
    smsPanel->setVisible(s.dx);
    // Cut to 11 characters, the same limit as the field.
    mobileEdit->setText(s.mobile.left(11));
    morethan->setValue(s.morethan);
    payRemindChk->setChecked(s.payRemind);
    showIcoChk->setChecked(s.showIco);
    maxformChk->setChecked(s.maxform);
    beijingChk->setChecked(s.beijing);
    // The look the till has now, which "确定" keeps unless the slider is moved.
    colorBar->setValue(tillHueInEffect());

    // The fields show only labels; the key codes are kept beside them in dazheK_, jifenK_ and
    // shuliangK_, and saved with them.
    dazheEdit->setText(s.dazhe);
    jifenEdit->setText(s.jifen);
    shuliangEdit->setText(s.shuliang);
    dazheK_ = s.dazheK;
    jifenK_ = s.jifenK;
    shuliangK_ = s.shuliangK;

    dayinChk->setChecked(s.dayin);
    bigtitleChk->setChecked(s.bigtitle);
    // The installed printers come first, followed by the two named entries from directPrinterName
    // and pdfPrinterName.
    printerCbx->addItems(QPrinterInfo::availablePrinterNames());
    printerCbx->addItem(directPrinterName());
    printerCbx->addItem(pdfPrinterName());
    // A saved printer that is not installed now stays saved unless another is chosen.
    printerCbx->setCurrentIndex(s.printer.isEmpty() ? -1 : printerCbx->findText(s.printer));
    printerCbx->setPlaceholderText(s.printer.isEmpty() ? QStringLiteral("系统默认打印机")
                                                       : s.printer + QStringLiteral("（未安装）"));
    // A path that is missing or cannot be read shows the placeholder.
    showPicture(logoImg, s.logo);
    showPicture(qrcodeImg, s.qrcode);
}

void TsettingForm::connectControls() {
    // toggled also fires on setChecked, so it drives visibility. clicked fires only on a user's
    // click, so only a click starts or stops a test.
    connect(guxianChk, &QCheckBox::toggled, this, [this](bool on) {
        comLbl->setVisible(on);
        comCbx->setVisible(on);
    });
    // Unchecking stops a pending test pattern before it is sent.
    connect(guxianChk, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            testDisplay();
        else
            displayTest_->stop();
    });
    // activated fires only when the user picks a port, not when showSettings sets one.
    connect(comCbx, &QComboBox::activated, this, [this] {
        if (guxianChk->isChecked())
            testDisplay();
    });
    connect(dxChk, &QCheckBox::toggled, smsPanel, &QWidget::setVisible);
    // Only a box being turned on clears the others, so all three can be off. The setChecked(false)
    // calls in roundingChecked emit toggled(false), which does nothing here.
    for (QCheckBox* box : {opt1Chk, opt2Chk, opt3Chk})
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            if (on)
                roundingChecked(box);
        });
    // Uses opened_.pic, which changeBackground updates only after the new path was written.
    connect(beijingChk, &QCheckBox::clicked, this, [this](bool on) {
        main_.applyBackground(on, backgroundPicture(opened_.pic, AppPath()));
        // The settings window stays in front of the new background.
        raise();
        activateWindow();
    });
    // Full screen is switched at once, before "确定".
    connect(maxformChk, &QCheckBox::clicked, this, [this](bool on) { main_.applyFullScreen(on); });
    connect(bgBtn, &QPushButton::clicked, this, &TsettingForm::changeBackground);
    // qOverload picks the start() that takes no interval, so each move restarts the 30 ms wait.
    connect(colorBar, &QSlider::valueChanged, hueApply_, qOverload<>(&QTimer::start));
    // "logo" and "QRcode" are the keys the picture paths are written under.
    connect(logoImg, &QToolButton::clicked, this, [this] { choosePicture(logoImg, QStringLiteral("logo")); });
    connect(qrcodeImg, &QToolButton::clicked, this, [this] { choosePicture(qrcodeImg, QStringLiteral("QRcode")); });
    connect(logoClearBtn, &QPushButton::clicked, this, [this] { clearPicture(logoImg, QStringLiteral("logo")); });
    connect(qrcodeClearBtn, &QPushButton::clicked, this, [this] { clearPicture(qrcodeImg, QStringLiteral("QRcode")); });
    // The editor lives on the stack and is destroyed when its modal run ends.
    connect(mubanBtn, &QPushButton::clicked, this, [this] {
        TmubanForm editor(main_, this);
        ui::execModal(editor);
    });
}

// Stopping the timer first means done() finds it inactive after a direct call. If the application
// object is not a QApplication, qobject_cast gives null and no hue is applied.
void TsettingForm::applyHue() {
    hueApply_->stop();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyTillHue(*app, colorBar->value());
}

// This covers accept() from okBtnClick as well as reject() from "取消" or Escape.
void TsettingForm::done(int result) {
    // The slider's last move is applied, however the window closes.
    if (hueApply_->isActive())
        applyHue();
    QDialog::done(result);
}

// Called with 0 by the constructor and with the group id on a click; checking one button of the
// exclusive group unchecks the others.
void TsettingForm::showPage(int page) {
    PageControl->setCurrentIndex(page);
    QPushButton* const buttons[] = {basicBtn, shortcutBtn, printBtn};
    buttons[page]->setChecked(true);
}

// Unchecks the other two rounding options, so at most one stays on.
void TsettingForm::roundingChecked(QCheckBox* checked) {
    for (QCheckBox* box : {opt1Chk, opt2Chk, opt3Chk})
        if (box != checked)
            box->setChecked(false);
}

// Opens the display on the chosen port, or on the saved port when none is chosen, then restarts
// the timer that sends the test pattern.
void TsettingForm::testDisplay() {
    // Errors are not looked at: a port that does not open simply shows nothing.
    openDisplayForTest(comCbx->currentIndex() < 0 ? opened_.com : comCbx->currentIndex(), opened_.comdev);
    displayTest_->start();
}

// Writes one key straight to the file, apart from "确定", and tells the main form. On failure it
// shows the error and returns false, so callers leave what they show unchanged.
bool TsettingForm::writeAtOnce(const QString& key, const QString& value) {
    if (!writeSettingNow(key, value)) {
        ShowError(settingsNotWrittenMessage(), this);
        return false;
    }
    main_.pictureSettingWritten(key, value);
    return true;
}

void TsettingForm::changeBackground() {
    // An empty path means the file dialog was cancelled.
    const QString path = ui::seam().openFileName(this, QStringLiteral("选择背景图片"), AppPath(), pictureFilter());
    if (path.isEmpty() || !writeAtOnce(QStringLiteral("pic"), path))
        return;
    // Updated only after the write succeeds, so the beijingChk handler and chosen() both use the
    // new path.
    opened_.pic = path;
}

void TsettingForm::choosePicture(QToolButton* image, const QString& key) {
    const QString path = ui::seam().openFileName(this, QStringLiteral("选择图片"), AppPath(), pictureFilter());
    // The new picture is shown only once its path is in the file.
    if (path.isEmpty() || !writeAtOnce(key, path))
        return;
    showPicture(image, path);
}

void TsettingForm::clearPicture(QToolButton* image, const QString& key) {
    // Clearing writes an empty path under the key, and the placeholder is shown only if that write
    // succeeds.
    if (writeAtOnce(key, QString()))
        showPicture(image, QString());
}

void TsettingForm::showPicture(QToolButton* image, const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the image file, so a rotated photo is shown upright.
    reader.setAutoTransform(true);
    const QImage picture = path.isEmpty() ? QImage() : reader.read();
    // A null image means an empty path, a missing file or an unreadable one. All three show the
    // placeholder and clear the "picture" property.
    if (picture.isNull()) {
        image->setIcon(QIcon());
        image->setText(QStringLiteral("点击选择图片"));
        image->setToolButtonStyle(Qt::ToolButtonTextOnly);
        image->setProperty("picture", QString());
        return;
    }
    // Scaled to fit the icon size with its proportions kept; a 600x300 image becomes 142x71.
    image->setIcon(
        QIcon(QPixmap::fromImage(picture.scaled(image->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    image->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The "picture" property records the path now shown.
    image->setProperty("picture", path);
}

bool TsettingForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the three shortcut fields are handled here; every other event goes to
    // the base class.
    if (event->type() != QEvent::KeyPress || (watched != dazheEdit && watched != jifenEdit && watched != shuliangEdit))
        return QDialog::eventFilter(watched, event);
    auto* field = static_cast<QLineEdit*>(watched);
    const ShortcutPress press = shortcutPress(*static_cast<QKeyEvent*>(event));
    switch (press.verdict) {
    case ShortcutPress::Verdict::PassOn:
        // Returning false lets the field handle the key as usual, so Tab moves focus and Escape
        // closes the dialog.
        return false;
    case ShortcutPress::Verdict::Refuse:
        ShowNotice(shortcutRefusedMessage(), this);
        // Focus goes back to the field after the notice, so the next key can be pressed right
        // away.
        field->setFocus();
        return true;
    case ShortcutPress::Verdict::Take:
        // The label and the key code are stored together, for the field that got the key.
        field->setText(press.label);
        if (field == dazheEdit)
            dazheK_ = press.code;
        else if (field == jifenEdit)
            jifenK_ = press.code;
        else
            shuliangK_ = press.code;
        // Returning true consumes the key, so it is not also typed into the field.
        return true;
    }
    return true;
}

// Starting from opened_ keeps every setting this window has no control for, such as the picture
// paths.
TillSettings TsettingForm::chosen() const {
    TillSettings s = opened_;
    s.dazhe = dazheEdit->text().trimmed();
    s.dazheK = dazheK_;
    s.jifen = jifenEdit->text().trimmed();
    s.jifenK = jifenK_;
    s.shuliang = shuliangEdit->text().trimmed();
    s.shuliangK = shuliangK_;
    s.onlyhotkey = onlyhotkeyChk->isChecked();
    s.dayin = dayinChk->isChecked();
    s.bigtitle = bigtitleChk->isChecked();
    s.guxian = guxianChk->isChecked();
    // With no port chosen, the saved port is kept.
    if (comCbx->currentIndex() >= 0)
        s.com = comCbx->currentIndex();
    s.yinlian = yinlianChk->isChecked();
    s.mohu = mohuChk->isChecked();
    s.opt1 = opt1Chk->isChecked();
    s.opt2 = opt2Chk->isChecked();
    s.opt3 = opt3Chk->isChecked();
    s.dx = dxChk->isChecked();
    s.mobile = mobileEdit->text();
    s.morethan = morethan->value();
    s.payRemind = payRemindChk->isChecked();
    s.showIco = showIcoChk->isChecked();
    s.maxform = maxformChk->isChecked();
    s.beijing = beijingChk->isChecked();
    s.color = colorBar->value();
    // With no printer current, the saved name is kept, whether it is empty or a printer that is
    // not installed.
    if (printerCbx->currentIndex() >= 0)
        s.printer = printerCbx->currentText();
    return s;
}

void TsettingForm::okBtnClick() {
    const TillSettings s = chosen();
    // The check comes before any write, so nothing is written on a clash. For example, "F9" in two
    // fields clashes, and so do two empty fields.
    if (shortcutLabelsClash(s)) {
        ShowNotice(QStringLiteral("快捷键冲突，请修改设置"), this);
        return;
    }
    // A fresh IniFile is opened from the path for this one write.
    IniFile ini(TillSettings::filePath());
    if (!writeSettingsWindowKeys(ini, s)) {
        ShowError(settingsNotWrittenMessage(), this);
        return;
    }
    // The till reads the file again only after the write has succeeded, and only then does the
    // window close.
    main_.readIni();
    accept();
}

} // namespace shop::till
