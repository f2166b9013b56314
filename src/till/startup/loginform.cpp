/*
 * Builds the cashier login dialog and checks the typed password against the stored one.
 * prepareLook can warm up the picture and font beforehand, and run centres the dialog and shows it
 * modally. Focusing the password field may show the initial password for a new shop. loginBtnClick
 * counts attempts, fills the session on success and rejects the dialog after the third failure.
 */
#include "till/startup/loginform.h"

#include "db/messages.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/uiseam.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace shop::till {

namespace {

// The picture at the dialog's left, read once. The reader is told that it is a PNG: left to
// guess, it would load every image format plug-in to ask each whether it knows the file.
const QImage& loginPicture() {
    // The static is initialised once, on the first call, whether that comes from prepareLook or
    // from the constructor.
    static const QImage picture = [] {
        QImageReader reader(QStringLiteral(":/till/login.png"), "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read().scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }();
    return picture;
}

} // namespace

void TloginForm::prepareLook() {
    loginPicture();
    // Looking the font up and shaping the dialog's texts loads the font file and its glyphs.
    QFontMetrics(QApplication::font())
        .horizontalAdvance(QStringLiteral("会员管理前台登录收银员密码系统初始错误第次请重新输入取消"));
}

TloginForm::TloginForm(TDM& dm, TillSession& session, const QStringList& users, QWidget* parent)
    : QDialog(parent), dm_(dm), session_(session) {
    setWindowTitle(QStringLiteral("会员管理前台登录"));
    setObjectName(QStringLiteral("TloginForm"));

    auto* picture = new QLabel(this);
    picture->setFixedSize(64, 64);
    picture->setPixmap(QPixmap::fromImage(loginPicture()));
    // A missing or unreadable picture leaves the label's pixmap null, so a standard icon takes its
    // place.
    if (picture->pixmap().isNull())
        picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(64, 64));

    UserCbx = new QComboBox(this);
    UserCbx->setEditable(false);
    UserCbx->addItems(users);
    if (!users.isEmpty())
        UserCbx->setCurrentIndex(0);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->installEventFilter(this);
    Label3 = new QLabel(this);
    // The message line gets a text line's height now, so the size fixed below already has room for
    // it.
    Label3->setMinimumHeight(fontMetrics().height());

    loginBtn = new QPushButton(QStringLiteral("登录"), this);
    loginBtn->setDefault(true);
    loginBtn->setAutoDefault(true);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    cancelBtn->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("收银员:"), this), 0, 0);
    fields->addWidget(UserCbx, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密  码:"), this), 1, 0);
    fields->addWidget(Edit1, 1, 1);
    fields->addWidget(Label3, 2, 0, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(loginBtn);
    buttons->addWidget(cancelBtn);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(loginBtn, &QPushButton::clicked, this, &TloginForm::loginBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The size is at least 369 by 108, larger when the contents need it, and then fixed.
    resize(std::max(369, sizeHint().width()), std::max(108, sizeHint().height()));
    setFixedSize(size());
    Edit1->setFocus();
}

bool TloginForm::run() {
    if (parentWidget()) // centred on the window that opens it
        move(parentWidget()->geometry().center() - rect().center());
    Edit1->setFocus();
    ui::execModal(*this);
    // Accepted alone is not enough: the session must also show LoginPassed, which only a correct
    // password sets here.
    return result() == QDialog::Accepted && session_.LoginPassed;
}

bool TloginForm::eventFilter(QObject* watched, QEvent* event) {
    // Every focus gain of the password field, not just the first, runs the new-shop check.
    if (watched == Edit1 && event->type() == QEvent::FocusIn)
        Edit1Enter();
    return QDialog::eventFilter(watched, event);
}

void TloginForm::Edit1Enter() {
    // A shop with fewer than four sales is still new: name the delivered cashier password.
    const int sales = dm_.connection()
                          .scalar(QStringLiteral("select count(*) from (select order_id from orderlist limit 5)"))
                          .toInt();
    if (sales < 4) {
        Label3->setStyleSheet(QStringLiteral("color: blue;"));
        Label3->setText(QStringLiteral("系统初始密码:") + QString::fromUtf16(db::kInitialCashierPassword));
    }
}

void TloginForm::loginBtnClick() {
    // With no cashier accounts there is nothing to log in as, and no attempt is counted.
    if (UserCbx->count() == 0) {
        ShowNotice(QStringLiteral("系统不存在收银员帐号，请进入后台管理添加。"), this);
        return;
    }
    // PassTime counts every attempt since the dialog was made: wrong attempts 1 and 2 clear the
    // field for another try, and the third rejects the dialog.
    ++PassTime;
    const QString name = UserCbx->currentText();
    const QString stored = dm_.storedPassword(name);
    // The typed text is passed through db::ShowStr and compared with what dm_ stores for the
    // chosen name.
    if (db::ShowStr(Edit1->text()) != stored) {
        Label3->setStyleSheet(QStringLiteral("color: red;"));
        Label3->setText(QStringLiteral("密码错误第%1次，请重新输入").arg(PassTime));
        if (PassTime < 3) {
            Edit1->clear();
            Edit1->setFocus();
        } else {
            reject();
        }
        return;
    }
    // The session flags and cashier name are set only here, just before accepting.
    session_.EverLoggedIn = true;
    session_.LoginPassed = true;
    session_.CashierName = name;
    accept();
}

} // namespace shop::till
