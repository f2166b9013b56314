// The database maintenance of the settings page: a backup by hand while the till sells on, the
// restore from a backup, checked before anything is replaced, the clearing of chosen data and
// the receipt printer's test. The copies run on a thread of their own; the window is kept still
// meanwhile.
#pragma once

#include "console/shell/background.h"

#include <QGroupBox>

class QPushButton;

namespace shop::console {

class DataInitBox;
class TDM;

class MaintenanceBox : public QGroupBox {
    Q_OBJECT
public:
    MaintenanceBox(TDM& dm, QWidget* parent = nullptr);

    QPushButton* backupBtn;    // 手工备份数据库
    QPushButton* restoreBtn;   // 从备份中恢复数据库
    QPushButton* initBtn;      // 数据初始化: shows or hides dataInit
    QPushButton* printTestBtn; // 小票打印测试
    QPushButton* openPrintBtn; // 打开打印文件
    DataInitBox* dataInit;

    // The cashier named on the test receipt.
    QString LoginUser;

    void backupBtnClick();
    void restoreBtnClick();
    void initBtnClick();
    void printTestBtnClick();
    void openPrintBtnClick();

    // Copies still running (tests wait for them).
    int pendingWork() const;

signals:
    // The data was read again after a restore (whether it replaced the data or not).
    void reloaded();

private:
    // Keeps the window from being used while a copy runs, and lets it go again.
    void setBusy(bool busy);

    TDM& dm_;
    BackgroundCalls background_;
};

} // namespace shop::console
