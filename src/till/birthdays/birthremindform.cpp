/*
 * Shows the birthday reminder: two grids of members born today and tomorrow, filled once when the
 * dialog is built, and a memo holding the SMS template. The memo's text goes to the SMS file when
 * the memo loses focus, when the dialog closes and before a send, and only when it differs from
 * what was last saved. Sending fills the template for each of today's members with an 11-character
 * telephone. A worker then sends the messages one after another and reports the count back to the
 * dialog.
 */
#include "till/birthdays/birthremindform.h"

#include "db/messages.h"
#include "platform/clock.h"
#include "till/dialogs/textgrid.h"
#include "till/mainform.h"
#include "till/outbound/cloudcalls.h"
#include "till/startup/tdm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// Tomorrow's birthdays stand out (light blue).
const QColor kTomorrow(0xA6, 0xCA, 0xF0);

// The nine columns follow the fields of BirthdayMember in the order fill writes them; the points
// column is aligned right and the lunar one centred.
std::vector<GridColumn> columns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("卡号"), 80},
            {QStringLiteral("姓名"), 100},
            {QStringLiteral("电话"), 100},
            {QStringLiteral("积分"), 65, right},
            {QStringLiteral("消费次数"), 65},
            {QStringLiteral("生日"), 80},
            {QStringLiteral("农历"), 40, Qt::AlignCenter, true},
            {QStringLiteral("办卡日期"), 90},
            {QStringLiteral("有效日期"), 90}};
}

} // namespace

TbirthRemindForm::TbirthRemindForm(TmainForm& main) : QDialog(&main), main_(main), calls_(main.cloudCalls()) {
    setObjectName(QStringLiteral("TbirthRemindForm"));
    setWindowTitle(QStringLiteral("会员生日提醒"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    todayGrid = new TextGrid(QStringLiteral("todayGrid"), columns(), this);
    tomorrowGrid = new TextGrid(QStringLiteral("tomorrowGrid"), columns(), this);
    smsMemo = new QPlainTextEdit(this);
    smsMemo->setObjectName(QStringLiteral("smsMemo"));
    smsMemo->setTabChangesFocus(true);
    smsMemo->setFixedHeight(fontMetrics().height() * 4 + 12);
    sendBtn = new QPushButton(QStringLiteral("发送"), this);
    sendBtn->setObjectName(QStringLiteral("sendBtn"));
    sendBtn->setAutoDefault(false);
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setAutoDefault(false);

    auto* todayPage = new QWidget(this);
    auto* todayLayout = new QVBoxLayout(todayPage);
    todayLayout->addWidget(todayGrid, 1);
    auto* sms = new QHBoxLayout;
    sms->addWidget(new QLabel(QStringLiteral("生日短信："), todayPage), 0, Qt::AlignTop);
    sms->addWidget(smsMemo, 1);
    sms->addWidget(sendBtn, 0, Qt::AlignBottom);
    todayLayout->addLayout(sms);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(todayPage, QStringLiteral("今天过生日的会员"));
    pages->addTab(tomorrowGrid, QStringLiteral("明天过生日的会员"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    auto* root = new QVBoxLayout(this);
    root->addWidget(pages, 1);
    root->addLayout(buttons);
    // Room for every column and the row numbers.
    resize(std::max(800, sizeHint().width()), 480);

    savedMemo_ = loadBirthdaySms();
    smsMemo->setPlainText(savedMemo_);
    // The dialog watches the memo for focus-out through eventFilter, to save its text.
    smsMemo->installEventFilter(this);
    connect(sendBtn, &QPushButton::clicked, this, &TbirthRemindForm::sendBtnClick);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);

    const QDate today = Clock::today();
    // tomorrowTexts_ must be set before fill runs, because fill tints each row whose member is
    // bornOn tomorrow's texts.
    tomorrowTexts_ = birthdayTexts(today.addDays(1));
    // A database error leaves whichever lists were already read, possibly both empty, and the
    // dialog still opens with them.
    try {
        today_ = birthdayMembers(main.dm().connection(), birthdayTexts(today));
        tomorrow_ = birthdayMembers(main.dm().connection(), tomorrowTexts_);
    } catch (const db::DbError& error) {
        ShowError(error.message(), this);
    }
    fill(todayGrid, today_);
    fill(tomorrowGrid, tomorrow_);
    if (!today_.empty())
        main.status1->setText(QStringLiteral("今明日%1位会员过生日").arg(today_.size()));
    okBtn->setFocus();
}

TbirthRemindForm::~TbirthRemindForm() = default;

void TbirthRemindForm::fill(TextGrid* grid, const std::vector<BirthdayMember>& members) {
    std::vector<GridRow> rows;
    rows.reserve(members.size());
    // The card's dates are days (stored with a midnight time).
    for (const BirthdayMember& m : members)
        rows.push_back({{m.cardId, m.name, m.tel, QString::number(m.jifen, 'f', 1), m.buyTimes, m.birthday,
                         QString::number(m.lunar), m.fromdate.left(10), m.enddate.left(10)},
                        bornOn(m, tomorrowTexts_) ? kTomorrow : QColor()});
    grid->setRows(std::move(rows));
}

bool TbirthRemindForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == smsMemo && event->type() == QEvent::FocusOut)
        saveMemo();
    return QDialog::eventFilter(watched, event);
}

void TbirthRemindForm::saveMemo() {
    const QString text = smsMemo->toPlainText();
    // An unchanged text writes nothing, so leaving the memo or closing the dialog does not touch
    // the file.
    if (text == savedMemo_)
        return;
    if (!saveBirthdaySms(text)) {
        ShowError(QStringLiteral("无法写入文件%1").arg(birthdaySmsFile()), this);
        return;
    }
    savedMemo_ = text;
}

void TbirthRemindForm::done(int result) {
    // However the window closes, the text typed is kept.
    saveMemo();
    QDialog::done(result);
}

void TbirthRemindForm::sendBtnClick() {
    // With SMS off nothing is saved or sent; only the notice is shown.
    if (!calls_->smsOn()) {
        ShowNotice(smsOffText(), this);
        return;
    }
    // The text is saved before sending, so the file holds what was sent.
    saveMemo();
    const QString memo = smsMemo->toPlainText();
    const QString shop = main_.names().shopname;
    std::vector<std::pair<QString, QString>> messages;
    for (const BirthdayMember& m : today_) {
        if (smsTelephone(m.tel))
            messages.emplace_back(m.tel, birthdaySms(memo, m.name, shop));
    }
    if (messages.empty())
        return;
    // The button stays disabled until the worker's result comes back, so a second click cannot
    // start a second send.
    sendBtn->setEnabled(false);
    runOffThread(
        this,
        [calls = calls_, messages] {
            int sent = 0;
            QString failure;
            for (const auto& [tel, text] : messages) {
                const QString status = calls->sendMsg(tel, text);
                if (status.contains(QStringLiteral("发送成功")))
                    ++sent;
                else
                    failure = status;
            }
            QString said = QStringLiteral("已发送生日短信%1条").arg(sent);
            if (!failure.isEmpty())
                said += u'\n' + failure;
            return said;
        },
        [this](const QString& said) {
            sendBtn->setEnabled(true);
            ShowNotice(said, this);
        });
}

} // namespace shop::till
