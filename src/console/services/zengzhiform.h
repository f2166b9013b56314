// The value-added services window "增值服务": the first page with the cloud and WeChat service
// switches and the cloud password panel, the page of business analyses, and the shop
// check-up. Three pages without tabs.
#pragma once

#include "console/services/serviceswitches.h"
#include "console/shell/background.h"
#include "console/shell/cloudcalls.h"

#include <QDialog>
#include <QRect>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace shop::console {

class AnalysisPage;
class CheckupPage;
class TDM;

// Where the window goes over a main window of `mainSize`: 160 from the top, 190 shorter and 200
// narrower than the main window, its left edge at half the main window less half its own width
// less 10.
QRect zengzhiPlacement(const QSize& mainSize);

class Tzengzhifrm : public QDialog {
    Q_OBJECT
public:
    // `cloud`: the shop's cloud addresses (the API for the password, the web site for the address
    // of the WeChat-binding page).
    Tzengzhifrm(TDM& dm, const CloudCalls& cloud, QWidget* parent = nullptr);
    ~Tzengzhifrm() override;

    // True when no switch is being written and no analysis or check-up runs.
    bool idle() const;
    // Closing stops the analyses and the check-up that still run.
    void done(int result) override;

    QStackedWidget* PageControl1;
    QWidget* zengzhiSheet;
    std::array<QCheckBox*, kServiceSwitches.size()> switchBoxes{};
    QPushButton* yejiBtn;   // 业绩分析
    QPushButton* tijianBtn; // 店铺体检
    QPushButton* pswBtn;    // 设置云服务密码
    QWidget* pswPanel;
    QLineEdit* pswEdit1;      // 输入密码：
    QLineEdit* pswEdit2;      // 再次输入：
    QPushButton* pswOkBtn;    // 确定
    QPushButton* pswCloseBtn; // X
    AnalysisPage* analysisSheet;
    CheckupPage* checkupSheet;

signals:
    // A switch's write ended (stored, or put back after a failure).
    void switchStored(int index);
    // The password request came back (whatever its answer).
    void passwordAnswered();

private:
    void switchClick(int index, bool on);
    void togglePasswordPanel();
    void hidePasswordPanel();
    void pswOkBtnClick();

    TDM& dm_;
    QString apiBase_;
    QString siteBase_;
    BackgroundCalls calls_;
};

} // namespace shop::console
