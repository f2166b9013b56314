// The settings page "选项设置": the shop's name and receipt texts, the options the till reads
// (low-stock threshold, points rate, lowest discount, negative-stock notice, the till's start
// with the desktop, the daily summary's password), and the database maintenance commands.
#pragma once

#include "console/maintenance/autostart.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace shop::console {

class MaintenanceBox;
class TDM;

class SettingPage : public QWidget {
    Q_OBJECT
public:
    SettingPage(TDM& dm, AutoStart autoStart, QWidget* parent = nullptr);

    // Shop group.
    QLineEdit* DBEdit1;      // 店铺名称
    QLineEdit* DBEdit4;      // 小票标题
    QLineEdit* DBEdit5;      // 小票下方欢迎词
    QPlainTextEdit* usertxt; // 附加打印文本 ("小票自定义.txt")
    QPushButton* shopsaveBtn;
    // Options group.
    QLineEdit* lowWarningEdit;
    QLineEdit* DBEdit6;      // 积分比例
    QSpinBox* cxDBSpinEdit1; // 允许最低折扣
    QCheckBox* zeromsgChk;
    QCheckBox* runchk;
    QCheckBox* viewneedpswChk;
    QLineEdit* ViewpswEdit;
    QPushButton* setSaveBtn;
    // Backup and restore.
    MaintenanceBox* maintenance;

    void shopsaveBtnClick();
    void setSaveBtnClick();
    void runchkClick(bool checked);
    void viewneedpswChkClick(bool checked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* buildShopGroup();
    QGroupBox* buildOptionsGroup();
    // Reads the shop's row and the settings row again and shows them (settingSheetShow).
    void settingSheetShow();

    TDM& dm_;
    AutoStart autoStart_;
};

// The extra receipt text of the shop folder, "小票自定义.txt" (UTF-8).
QString loadExtraReceiptText(const QString& folder);
// Replaces the file as a whole (written beside and renamed). False when it could not be written.
bool saveExtraReceiptText(const QString& folder, const QString& text);
// A view password the scramble gives back unchanged: no character above code 255.
bool isStorablePassword(const QString& password);

} // namespace shop::console
