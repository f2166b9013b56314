// The settings window ("设置"): the till's own settings of this machine on three pages chosen by
// the buttons at the left ("基本设置", "快捷键", "打印设置"). "确定" writes them in one go and the
// till applies them; "取消" and Escape write nothing. The hue, the background window, the full
// screen, the pictures and the display test take effect at once.
#pragma once

#include "till/tillsettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace shop::till {

class TmainForm;

class TsettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TsettingForm(TmainForm& main);

    // Page buttons and pages.
    QPushButton* basicBtn;    // "基本设置"
    QPushButton* shortcutBtn; // "快捷键"
    QPushButton* printBtn;    // "打印设置"
    QStackedWidget* PageControl;
    QWidget* basicPage;
    QWidget* shortcutPage;
    QWidget* printPage;

    // 基本设置
    QCheckBox* onlyhotkeyChk;
    QCheckBox* guxianChk;
    QLabel* comLbl; // "顾显接口："
    QComboBox* comCbx;
    QCheckBox* yinlianChk;
    QCheckBox* mohuChk;
    QCheckBox* opt1Chk;
    QCheckBox* opt2Chk;
    QCheckBox* opt3Chk;
    QCheckBox* dxChk;
    QWidget* smsPanel;
    QLineEdit* mobileEdit;
    QSpinBox* morethan;
    QCheckBox* payRemindChk;
    QCheckBox* showIcoChk;
    QCheckBox* maxformChk;
    QCheckBox* beijingChk;
    QPushButton* bgBtn; // "更换背景"
    QSlider* colorBar;

    // 快捷键设置
    QLineEdit* dazheEdit;
    QLineEdit* jifenEdit;
    QLineEdit* shuliangEdit;

    // 打印设置
    QCheckBox* dayinChk;
    QCheckBox* bigtitleChk;
    QComboBox* printerCbx;
    QToolButton* logoImg;
    QPushButton* logoClearBtn;
    QToolButton* qrcodeImg;
    QPushButton* qrcodeClearBtn;
    QPushButton* mubanBtn; // "打印模板设置"

    QPushButton* okBtn;     // "确定"
    QPushButton* cancelBtn; // "取消"

    // "确定": checks the shortcuts, writes the keys, lets the till apply them and closes. Stays
    // open when a check or the writing fails.
    void okBtnClick();

    // What the controls say now, on top of the settings the window opened with.
    TillSettings chosen() const;
    // The key codes the shortcut fields hold.
    int dazheCode() const { return dazheK_; }
    int jifenCode() const { return jifenK_; }
    int shuliangCode() const { return shuliangK_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildBasicPage();
    QWidget* buildShortcutPage();
    QWidget* buildPrintPage();
    void showSettings();
    void connectControls();
    void showPage(int page);
    // Keeps one rounding option at most.
    void roundingChecked(QCheckBox* checked);
    // The display on the chosen port, then all eights half a second later.
    void testDisplay();
    void applyHue();
    void changeBackground();
    void choosePicture(QToolButton* image, const QString& key);
    void clearPicture(QToolButton* image, const QString& key);
    void showPicture(QToolButton* image, const QString& path);
    bool writeAtOnce(const QString& key, const QString& value);

    TmainForm& main_;
    TillSettings opened_; // the file as it was read when the window opened
    int dazheK_ = 109;
    int jifenK_ = 107;
    int shuliangK_ = 106;
    QTimer* displayTest_;
    QTimer* hueApply_;
};

} // namespace shop::till
