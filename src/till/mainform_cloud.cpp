// The main window's part of the cloud link: choosing the other means of payment, the WeChat
// charge, the order upload and the member's QR code after the commit, the notices and SMS after a
// sale, the SMS service and window, the resend of unsent orders and the cloud backup.
#include "cloud/orderupload.h"
#include "cloud/salenotices.h"
#include "cloud/wechatpay.h"
#include "db/messages.h"
#include "db/moneytext.h"
#include "db/schema.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/cloud/cloudlink.h"
#include "till/cloud/msgform.h"
#include "till/cloud/paymodeform.h"
#include "till/cloud/paywaitform.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/receipt/receiptprinter.h"
#include "till/settle/orderrecorder.h"
#include "till/settle/payment.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace shop::till {

namespace {

// The wait cursor while the window's thread waits for the cloud (at most one time-out).
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The SMS button's two pictures: an envelope, grey while the service is off, green once it runs.
QIcon smsIcon(bool on) {
    QPixmap pixmap(20, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = on ? QColor(0x1a, 0x9e, 0x3a) : QColor(0x9a, 0x9a, 0x9a);
    p.setPen(QPen(colour, 1.6));
    p.setBrush(on ? QColor(0xe6, 0xf6, 0xe9) : QColor(0xf2, 0xf2, 0xf2));
    p.drawRoundedRect(QRectF(1.5, 2.5, 17, 11), 1.5, 1.5);
    p.drawPolyline(QPolygonF({QPointF(2, 3.5), QPointF(10, 9.5), QPointF(18, 3.5)}));
    return QIcon(pixmap);
}

qint64 cents(double yuan) {
    return std::llround(yuan * 100);
}

QString memberQrFile() {
    return AppPath() + QStringLiteral("qrcode/qrcode.jpg");
}

} // namespace

CloudLink& TmainForm::cloudLink() {
    if (!cloud_) {
        cloud_ = std::make_unique<CloudLink>(dm_);
        connect(cloud_.get(), &CloudLink::backupFinished, this, [this](int result) {
            if (result == int(cloud::CloudBackup::Result::Done))
                status1->setText(QStringLiteral("云备份成功!"));
        });
    }
    return *cloud_;
}

void TmainForm::startCloudLink() {
    CloudLink& link = cloudLink();
    dxBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dxBtn->setIcon(smsIcon(false));
    connect(dxBtn, &QToolButton::clicked, this, &TmainForm::dxBtnClick, Qt::UniqueConnection);
    {
        const WaitCursor waiting;
        if (link.startSms()) {
            dxBtn->setIcon(smsIcon(true));
            dxBtn->setToolTip(QStringLiteral("短信服务已启用"));
        }
    }
    // A second after the start, the orders that did not reach the cloud are offered again.
    QTimer::singleShot(1000, this, [this] { cloudLink().resendUnsent(names().sid); });
}

// ---- Choosing the other means and the WeChat charge ----

QString TmainForm::chooseOtherMeans() {
    TFrmPayMode chooser(wxPay, this);
    if (ui::execModal(chooser) != QDialog::Accepted || chooser.chosenLabel().isEmpty()) {
        // Escape or "取消": no other payment.
        yinlianEdit->setText(money2(0));
        return {};
    }
    return chooser.chosenLabel();
}

bool TmainForm::chargeOtherMeans() {
    const double other = db::MoneyValue(yinlianEdit->text());
    if (!(other > 0) || otherMeansFromLabel(Label14->text()) != OtherMeans::WeChat)
        return true;
    CloudLink& link = cloudLink();
    const auto paidFor = [&] {
        status1->setText(QStringLiteral("微信支付成功"));
        return true;
    };
    // The customer paid already; only the recording of the sale failed.
    if (link.paidCharge && link.paidCharge->cents == cents(other))
        return paidFor();
    const auto failed = [&] {
        status1->setText(QStringLiteral("微信支付失败,请使用现金结账"));
        yinlianEdit->setText(money2(0));
        receivemoneyEdit->setFocus();
        return false;
    };

    const std::optional<QString> code = ui::seam().inputText(
        this, QStringLiteral("微信支付"), QStringLiteral("请扫描顾客微信支付二维码："), QString(), false);
    if (!code || code->trimmed().isEmpty())
        return failed();
    cloud::WeChatCharge charge;
    charge.shopName = names().shopname;
    charge.amount = other;
    charge.authCode = code->trimmed();
    charge.shopId = names().sid;
    charge.seller = session().CashierName;
    charge.cardId = cardNoEdit->text().trimmed();
    const cloud::CloudApi api = link.api();
    cloud::ScanResult result;
    {
        const WaitCursor waiting;
        result = cloud::chargeWeChat(api, charge);
    }
    if (result.kind == cloud::ScanResult::Kind::Confirm) {
        TFrmPayWait wait(api, result.orderId, this);
        ui::execModal(wait);
        if (wait.paid())
            result.kind = cloud::ScanResult::Kind::Paid;
    }
    if (result.kind != cloud::ScanResult::Kind::Paid)
        return failed();
    link.paidCharge = CloudLink::PaidCharge{cents(other), result.orderId};
    return paidFor();
}

// ---- The order upload and the member's QR code ----

int TmainForm::orderBeingRecorded(const PreparedOrder& order) {
    cloud::OrdersInFlight::claim(order.orderId);
    return 0;
}

void TmainForm::orderNotRecorded(const QString& orderId) {
    cloud::OrdersInFlight::release(orderId);
}

void TmainForm::afterOrderCommitted(const PreparedOrder& order) {
    CloudLink& link = cloudLink();
    // The sale is recorded: a paid charge belongs to it now.
    link.paidCharge.reset();
    link.receiptQr.clear();
    const Sale& sale = order.sale;
    if (!link.online()) {
        cloud::OrdersInFlight::release(order.orderId);
        return;
    }
    cloud::CloudApi api = link.api();
    // The upload and the QR code share one time-out.
    api.limits().endingIn(link.config().totalTimeoutSeconds);
    const WaitCursor waiting;

    cloud::OrderFields fields;
    fields.orderId = order.orderId;
    fields.cardId = sale.cardText.trimmed();
    fields.totalCost = cloud::decimalText(order.totalCost);
    fields.totalMoney = realmoneyEdit->text().trimmed();
    fields.seller = sale.cashier;
    fields.salesId = QString::number(sale.salesId > 0 ? sale.salesId : -1);
    try {
        // The time as stored, so that the cloud and the shop file agree to the second.
        fields.orderDate = cloud::storedOrderDate(
            dm_.connection().scalar(QStringLiteral("select order_date from orderlist where order_id=:id"),
                                    {{QStringLiteral("id"), order.orderId}}));
    } catch (const db::DbError&) {
        fields.orderDate = Clock::localDateTimeText();
    }
    fields.yinlian = cloud::decimalText(order.split.yinlian);
    fields.cash = cloud::decimalText(order.split.cash);
    if (cloud::uploadOrder(api, fields, names().sid) == cloud::UploadResult::Accepted) {
        try {
            cloud::markOrderSent(dm_.connection(), order.orderId);
        } catch (const db::DbError&) {
            // Left at 0: offered again at the next start, and counted once by the cloud.
        }
    }
    cloud::OrdersInFlight::release(order.orderId);

    if (!sale.member || !wxMember)
        return;
    const QString picture = memberQrFile();
    QFile::remove(picture);
    const QString url = cloud::memberQrUrl(
        api.post(QStringLiteral("/wx/member/qrcode"), cloud::memberQrFields(names().sid, sale.cardText)));
    if (!url.isEmpty() && cloud::DownloadFile(url, picture, api.limits()))
        link.receiptQr = picture;
}

void TmainForm::applyReceiptQr(ReceiptPrinter& printer, bool lastReceipt) {
    CloudLink& link = cloudLink();
    if (!lastReceipt)
        link.lastReceiptQr = link.receiptQr;
    const QString picture = lastReceipt ? link.lastReceiptQr : link.receiptQr;
    if (!picture.isEmpty() && QFile::exists(picture))
        printer.setQrPicture(picture);
}

// ---- After the sale ----

void TmainForm::sendSaleNotices(const PreparedOrder& order) {
    CloudLink& link = cloudLink();
    const Sale& sale = order.sale;
    const QString payableText = realmoneyEdit->text().trimmed();
    const QString card = sale.cardText.trimmed();
    try {
        // The member's purchase notice: the member as stored after the sale.
        if (sale.member && wxMember && link.online()) {
            const db::Row member = [&] {
                db::Query q(dm_.connection());
                q.setSql(QStringLiteral("select addup,balance from member where card_id=:card"));
                q.bind(QStringLiteral("card"), sale.member->cardId);
                q.open();
                return q.row();
            }();
            double pieces = 0;
            for (const BasketLine& line : sale.lines)
                pieces += readNumber(line.sub(Sub::Quantity));
            link.postLater(
                QStringLiteral("/wx/member/order"),
                cloud::memberPurchaseFields({names().sid, names().shopname, order.orderId, card, payableText, pieces,
                                             order.points, member.value(0).toDouble(), member.value(1).toDouble()}));
        }
        // The sale notice to the shop, when the shop wants it now.
        if (isYes(dm_.connection().scalar(QStringLiteral("select isuse from services where sername=:name"),
                                          {{QStringLiteral("name"), QStringLiteral("微信订单")}})))
            link.postLater(
                QStringLiteral("/wx/msg/order"),
                cloud::saleNoticeFields({names().sid, sale.cashier, sale.salesId > 0 ? sales_name : QString(),
                                         order.orderId, card, payableText, sale.payable - order.totalCost}));
        if (!link.smsOn())
            return;
        // The owner hears of a large sale.
        if (settings().dx && cloud::aboveOwnerThreshold(sale.payable, settings().morethan))
            link.sendSmsLater(settings().mobile,
                              cloud::ownerSmsText(order.orderId, payableText, sale.cashier,
                                                  cloud::dayTotals(dm_.connection(), Clock::today())));
        // A member who paid from the card hears of it, at the number the card holds.
        if (settings().payRemind && sale.member && order.split.card > 0) {
            db::Query q(dm_.connection());
            q.setSql(QStringLiteral("select balance,tel from member where card_id=:card"));
            q.bind(QStringLiteral("card"), sale.member->cardId);
            q.open();
            const QString tel = q.value(1).toString();
            if (!q.eof() && tel.size() == 11)
                link.sendSmsLater(tel, cloud::memberSmsText(Clock::now(), payableText, order.orderId,
                                                            q.value(0).toDouble(), names().shopname));
        }
    } catch (const db::DbError&) {
        // The notices are best effort: the sale is recorded and printed.
    }
}

// ---- SMS ----

QString TmainForm::sendMsg(const QString& mobile, const QString& Msg) {
    CloudLink& link = cloudLink();
    if (!link.smsOn()) {
        ShowNotice(QStringLiteral("请先登录，然后再发短信"), this);
        return {};
    }
    const WaitCursor waiting;
    return link.sendSms(mobile, Msg);
}

void TmainForm::dxBtnClick() {
    TmsgForm form(
        cloudLink().smsOn(), [this](const QString& mobile, const QString& message) { return sendMsg(mobile, message); },
        this);
    ui::execModal(form);
}

// ---- The cloud backup ----

void TmainForm::startCloudBackup() {
    CloudLink& link = cloudLink();
    try {
        // An older file gets the branch column of the backup's name here, on the window's thread.
        db::CheckField(dm_.connection(), QStringLiteral("shop_info"), QStringLiteral("fendian"), QString(),
                       QStringLiteral("smallint"));
    } catch (const db::DbError&) {
        return;
    }
    link.backup().start();
}

} // namespace shop::till
