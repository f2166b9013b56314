// The wait while the customer confirms a WeChat payment on the phone: a small borderless window
// with a running bar. It asks the cloud whether the order is paid ten, twenty and thirty seconds
// after it opened, each query on a thread of its own so that the window keeps running; Escape
// gives up after one last query. The seconds are the program's clock's (ClockTimer).
#pragma once

#include "cloud/cloudapi.h"
#include "cloud/wechatpay.h"
#include "platform/backgroundwork.h"
#include "platform/clocktimer.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace shop::till {

class TFrmPayWait : public QDialog {
    Q_OBJECT
public:
    // Starts waiting at once: the first query comes ten seconds from now.
    TFrmPayWait(cloud::CloudApi api, QString WxOrderID, QWidget* parent = nullptr);
    ~TFrmPayWait() override;

    // The payment was confirmed.
    bool paid() const { return wait_.paid(); }
    int QueryTimes() const { return wait_.QueryTimes; }
    const QString& WxOrderID() const { return orderId_; }
    // A query is out.
    bool querying() const { return wait_.querying(); }

    QProgressBar* bar = nullptr;
    QLabel* textLbl = nullptr;

    // Escape: one last query, then the wait ends.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void act(cloud::PaymentWait::Action action);

    cloud::CloudApi api_;
    QString orderId_;
    cloud::PaymentWait wait_;
    ClockTimer timer_;
    BackgroundWork query_{this};
};

} // namespace shop::till
