/*
 * Runs the WeChat payment wait as a small window driven by a PaymentWait object. Each timer tick,
 * each query answer and Escape go to PaymentWait, which returns an action for act to carry out. A
 * Query action starts a background query that can be stopped. Its answer is fed back into
 * PaymentWait, and a Close action stops the timer and ends the dialog as accepted only when paid.
 */
#include "till/cloud/paywaitform.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace shop::till {

// The API and the order id are moved in and copied into each query.
TFrmPayWait::TFrmPayWait(cloud::CloudApi api, QString WxOrderID, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), api_(std::move(api)), orderId_(std::move(WxOrderID)) {
    setObjectName(QStringLiteral("TFrmPayWait"));
    setWindowTitle(QStringLiteral("微信支付"));
    setFixedSize(320, 60);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, 0); // runs without an end
    bar->setTextVisible(false);
    bar->setFixedHeight(14);
    textLbl = new QLabel(QStringLiteral("微信支付正在进行,请顾客在微信上完成支付"), this);
    textLbl->setObjectName(QStringLiteral("textLbl"));
    textLbl->setAlignment(Qt::AlignCenter);
    // The window keeps its 320 pixels: the text gets a font size that fits them (set in the
    // label's own style, which the program's style sheet does not override).
    QFont font = textLbl->font();
    // Starts at 14 pixels and shrinks one pixel at a time, down to 9, until the text fits 296
    // pixels (24 less than the window).
    int pixels = 14;
    font.setPixelSize(pixels);
    while (pixels > 9 && QFontMetrics(font).horizontalAdvance(textLbl->text()) > 320 - 24)
        font.setPixelSize(--pixels);
    // Only the final size is applied, through the label's own style.
    textLbl->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    layout->addWidget(bar);
    layout->addWidget(textLbl);
    // A thin frame, as the window has no title bar.
    setStyleSheet(QStringLiteral("shop--till--TFrmPayWait { border: 1px solid #7a7a7a; }"));

    // Every tick goes to the wait state, which alone decides whether to query or close.
    connect(&timer_, &ClockTimer::timeout, this, [this] { act(wait_.tick()); });
    // The interval is PaymentWait's own, so timing stays in one place.
    timer_.start(std::chrono::milliseconds(cloud::PaymentWait::kIntervalMs));
}

TFrmPayWait::~TFrmPayWait() = default;

void TFrmPayWait::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the main window.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
}

// Escape or closing does not end the window here; it only reports the cancel, and the window
// closes when PaymentWait answers Close.
void TFrmPayWait::reject() {
    act(wait_.cancel());
}

void TFrmPayWait::act(cloud::PaymentWait::Action action) {
    switch (action) {
    case cloud::PaymentWait::Action::None:
        return;
    case cloud::PaymentWait::Action::Close:
        // The timer stops first so no further tick reaches a finished wait.
        timer_.stop();
        done(wait_.paid() ? QDialog::Accepted : QDialog::Rejected);
        return;
    case cloud::PaymentWait::Action::Query:
        // The query runs off the window; each run copies the API and points its stop pointer at
        // the work's flag.
        query_.start(
            [api = api_, order = orderId_](const std::atomic<bool>& stop) {
                cloud::CloudApi call = api;
                call.limits().stop = &stop;
                return cloud::queryWeChatOrder(call, order);
            },
            [this](bool paid) { act(wait_.answered(paid)); });
        return;
    }
}

} // namespace shop::till
