// The till's start with the desktop session: an autostart entry "cash register.desktop" in the
// user's autostart folder that starts the till beside the console on this shop folder.
#pragma once

#include <QString>

namespace shop::console {

class AutoStart {
public:
    // `configHome`: the user's configuration folder ($XDG_CONFIG_HOME); `tillProgram`: the
    // till's executable; `shopFolder`: the folder the till is started on.
    AutoStart(QString configHome, QString tillProgram, QString shopFolder);
    // The desktop's configuration folder, the till beside this executable and the shop folder.
    static AutoStart forThisShop();

    QString entryPath() const;
    // The entry's text, its command quoted as desktop entries require.
    QString entryText() const;

    // Writes the entry beside its name and renames it into place (the folder is made when
    // missing). False when it could not be written.
    bool enable() const;
    // Removes the entry; a missing entry is no error. False when it could not be removed.
    bool disable() const;

private:
    QString configHome_;
    QString tillProgram_;
    QString shopFolder_;
};

// One argument of an Exec line: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes and '%' doubled.
QString execArgument(const QString& argument);

} // namespace shop::console
