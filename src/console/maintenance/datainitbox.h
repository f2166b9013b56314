// The group "数据初始化" of the settings page: the seven parts of the data the owner can clear
// and "开始数据初始化". The clearing runs on a connection of its own, off the window's thread.
#pragma once

#include "console/shell/background.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QPushButton;

namespace shop::console {

class Dataset;
class TDM;

// The console's table views, for the pages that read them all again.
std::vector<Dataset*> tableViews(TDM& dm);

class DataInitBox : public QGroupBox {
    Q_OBJECT
public:
    DataInitBox(TDM& dm, QWidget* parent = nullptr);

    std::vector<QCheckBox*> partChecks; // in the order of clearParts()
    QPushButton* startBtn;              // 开始数据初始化

    void startBtnClick();

    int pendingWork() const { return background_.pending(); }

signals:
    // The data was cleared and the views read it again.
    void reloaded();

private:
    void setBusy(bool busy);

    TDM& dm_;
    BackgroundCalls background_;
};

} // namespace shop::console
