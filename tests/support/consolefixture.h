// The console on a temporary shop: its data module, its main window, and a seam that answers
// the login (or does whatever the test says with it) by typing into it.
#pragma once

#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "console/shell/loginform.h"
#include "console/shell/mainform.h"
#include "platform/recordingseam.h"
#include "support/shopfixture.h"

#include <memory>

namespace shop::test {

class ConsoleFixture {
public:
    explicit ConsoleFixture(bool demo = true);
    ~ConsoleFixture();

    // Opens the data module the way the program does (through DataModuleCreate when `real`),
    // with the shop's cloud.ini and the installed transport.
    void openDataModule();
    // Answers the next login by choosing `user` (when given) and typing `password` + Enter.
    void loginWith(const QString& password, const QString& user = {});
    // Creates the main window and runs its creation steps; what FormCreate returned.
    bool start();
    // Logs the shipped administrator in and shows the window, active.
    void startAsAdmin();
    // Adds an account (password scrambled as stored).
    void addUser(const QString& name, const QString& password, int admin);

    TempShop shop;
    ui::RecordingSeam seam;
    std::unique_ptr<console::CloudCalls> cloud;
    std::unique_ptr<console::TDM> dm;
    console::ConsoleSession session;
    std::unique_ptr<console::TmainForm> form;
};

// Shows a modal window the seam was handed, as the desktop would, so that keys reach it.
void showModal(QDialog& dialog);

// Types `text` into `widget` one key at a time, Chinese characters too (as an input method
// hands them over: a key event carrying the character).
void typeText(QWidget* widget, const QString& text);

} // namespace shop::test
