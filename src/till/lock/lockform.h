// The lock screen: a dark sheet over the main window (its title bar left visible) that no key
// and no close gets past; any key opens a fresh cashier login, and only a login unlocks.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;

namespace shop::till {

class TDM;
struct TillSession;

class TlockForm : public QDialog {
    Q_OBJECT
public:
    // Covers `over`; `users` are the cashiers the login offers.
    TlockForm(TDM& dm, TillSession& session, const QStringList& users, QWidget& over);
    ~TlockForm() override;

    // The sheet over a window of `over`'s frame: its width, 34 pixels below its top.
    static QRect coverFor(const QRect& frame);

    QLabel* picture;
    QLabel* hint; // "按任意键继续..."

    // Shows the login for a key; closes when it succeeds.
    void unlockByLogin();
    bool unlocked() const { return unlocked_; }

    // Whether a key press opens the login: not a lone modifier, not the close command Alt+F4.
    static bool opensLogin(const QKeyEvent& event);

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    TDM& dm_;
    TillSession& session_;
    QStringList users_;
    QWidget& over_;
    bool unlocked_ = false;
    bool loginUp_ = false;
};

} // namespace shop::till
