/*
 * Drives the console's windows by keyboard. showModal activates a dialog so that keys reach it,
 * and typeText sends one key event per character. ConsoleFixture opens the data module, then
 * builds the main window on it. Login answers are queued on the seam before start runs FormCreate,
 * and the queued answer fills the login dialog when it opens.
 */
#include "support/consolefixture.h"

#include "db/shopsetup.h"
#include "db/textscramble.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace shop::test {

void showModal(QDialog& dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    if (!QTest::qWaitForWindowActive(&dialog))
        ADD_FAILURE() << "the window did not become active";
}

void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // A character beyond the first plane (an emoji) comes as one key with both halves.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

ConsoleFixture::ConsoleFixture(bool demo) : shop(demo) {}

ConsoleFixture::~ConsoleFixture() {
    // The form is reset first because it was built holding *dm.
    form.reset();
    dm.reset();
}

void ConsoleFixture::openDataModule() {
    cloud = std::make_unique<console::CloudCalls>(console::CloudCalls::forShop());
    dm = console::TDM::DataModuleCreate(*cloud);
}

void ConsoleFixture::loginWith(const QString& password, const QString& user) {
    // The answer waits on seam.modals until the login dialog is opened modally. It returns the
    // dialog's result once Enter has been pressed.
    seam.modals.push_back([password, user](QDialog& dialog) {
        auto& login = dynamic_cast<console::TloginForm&>(dialog);
        showModal(login);
        if (!user.isEmpty())
            login.UserCbx->setCurrentIndex(login.UserCbx->findText(user));
        login.Edit1->setFocus();
        typeText(login.Edit1, password);
        QTest::keyClick(login.Edit1, Qt::Key_Return);
        return dialog.result();
    });
}

// The data module is opened only if none is open yet. A failed DataModuleCreate makes start return
// false without building a form.
bool ConsoleFixture::start() {
    if (!dm)
        openDataModule();
    if (!dm)
        return false;
    form = std::make_unique<console::TmainForm>(*dm, session, *cloud);
    return form->FormCreate();
}

void ConsoleFixture::startAsAdmin() {
    loginWith(QString::fromUtf16(db::kInitialAdminPassword), QString::fromUtf16(db::kInitialAdminName));
    ASSERT_TRUE(start());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Clearing the seam leaves only what the test itself causes.
    seam.clear();
}

void ConsoleFixture::addUser(const QString& name, const QString& password, int admin) {
    // The password is stored in its ShowStr form, the form the seller table keeps.
    shop.db().exec(
        QStringLiteral("insert into seller(seller,pass,admin) values(:s,:p,:a)"),
        {{QStringLiteral("s"), name}, {QStringLiteral("p"), db::ShowStr(password)}, {QStringLiteral("a"), admin}});
}

} // namespace shop::test
