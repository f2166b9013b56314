// The end of a shift in the main window: the cash box window ("钱箱") and the handover to the
// next cashier ("交班", "注销交班").
#include "till/cashbox/cashboxform.h"
#include "till/mainform.h"
#include "till/startup/loginform.h"
#include "till/startup/tdm.h"

#include <QLabel>

namespace shop::till {

void TmainForm::ToolButton13Click() {
    TcashboxForm window(dm_.connection(), this);
    window.run();
}

void TmainForm::zhuxiaoClick() {
    // Only cashiers take over the till; a cancelled or failed login leaves the cashier as it was.
    QStringList cashiers;
    showingEngineErrors([&] {
        db::Query q(dm_.connection());
        q.setSql(QStringLiteral("select seller from seller where admin=0 order by rowid"));
        q.open();
        for (; !q.eof(); q.next())
            cashiers.append(q.value(0).toString());
    });
    {
        TloginForm login(dm_, session_, cashiers, this);
        login.run();
    }
    status2->setText(QStringLiteral("收银员：") + session_.CashierName);
}

} // namespace shop::till
