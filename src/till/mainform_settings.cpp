// The main window's counter hardware and settings: the pole display fed by the payment fields,
// the cash drawer, the settings window and what its settings change in the running till.
#include "db/messages.h"
#include "platform/serialport.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/hardware/cashdrawer.h"
#include "till/hardware/poledisplay.h"
#include "till/mainform.h"
#include "till/settings/backgroundwindow.h"
#include "till/settings/settingform.h"
#include "till/tillstyle.h"

#include <QApplication>
#include <QLineEdit>

namespace shop::till {

void TmainForm::connectPoleDisplay() {
    if (!poleDisplay_)
        poleDisplay_ = std::make_unique<PoleDisplay>();
    PoleDisplay* display = poleDisplay_.get();
    connect(realmoneyEdit, &QLineEdit::textChanged, this, [display](const QString& text) { display->showTotal(text); });
    connect(receivemoneyEdit, &QLineEdit::textChanged, this,
            [display](const QString& text) { display->showCash(text); });
    connect(changeMoneyEdit, &QLineEdit::textChanged, this,
            [display](const QString& text) { display->showChange(text); });
}

void TmainForm::applyPoleDisplay() {
    if (!poleDisplay_)
        return;
    if (!settings_.guxian) {
        poleDisplay_->release();
        // The settings window's test may hold a port of its own.
        com_rest();
        return;
    }
    if (!poleDisplay_->isOpenOn(settings_.com, settings_.comdev))
        poleDisplay_->open(settings_.com, settings_.comdev);
}

void TmainForm::poleDisplayClosing(bool ending) {
    if (!poleDisplay_)
        return;
    if (ending)
        poleDisplay_->release();
    else
        poleDisplay_->clear();
}

void TmainForm::applyTillSettings() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyTillHue(*app, settings_.color);
    applyBackground(settings_.beijing, backgroundPicture(settings_.pic, AppPath()));
    applyFullScreen(settings_.maxform);
    applyPoleDisplay();
}

void TmainForm::applyBackground(bool on, const QString& picture) {
    if (!on) {
        backgroundWindow_.reset();
        return;
    }
    if (!backgroundWindow_) {
        backgroundWindow_ = std::make_unique<BackgroundWindow>(picture);
        backgroundWindow_->showOverScreen();
    } else {
        backgroundWindow_->setPicture(picture);
    }
}

void TmainForm::applyFullScreen(bool on) {
    if (on) {
        setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
        fullScreenBySetting_ = true;
    } else if (fullScreenBySetting_) {
        fullScreenBySetting_ = false;
        // Back to the place and size the window had (its own from the settings file at start).
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    }
}

void TmainForm::pictureSettingWritten(const QString& key, const QString& value) {
    if (key.compare(QStringLiteral("logo"), Qt::CaseInsensitive) == 0) {
        settings_.logo = value;
    } else if (key.compare(QStringLiteral("QRcode"), Qt::CaseInsensitive) == 0) {
        settings_.qrcode = value;
    } else if (key.compare(QStringLiteral("pic"), Qt::CaseInsensitive) == 0) {
        settings_.pic = value;
        if (backgroundWindow_)
            backgroundWindow_->setPicture(backgroundPicture(value, AppPath()));
    }
}

void TmainForm::OpenCashDrawer() {
    const QString failure = till::OpenCashDrawer(settings_);
    if (!failure.isEmpty())
        ShowError(failure, this);
}

void TmainForm::ToolButton2Click() {
    TsettingForm form(*this);
    const int result = ui::execModal(form);
    // A display test may have left another port open: the till's own comes back (a save has
    // applied the new one already).
    if (result != QDialog::Accepted)
        applyPoleDisplay();
}

} // namespace shop::till
