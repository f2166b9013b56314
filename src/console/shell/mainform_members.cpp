// The ribbon commands of the member pages, windows and SMS.
#include "console/members/memberentry.h"
#include "console/members/memberpage.h"
#include "console/members/pointsform.h"
#include "console/shell/consoledm.h"
#include "console/shell/mainform.h"
#include "platform/uiseam.h"

#include <QStackedWidget>

#include "console/shell/consoledm.h"
#include "console/sms/msgform.h"
#include "platform/uiseam.h"

namespace shop::console {

void TmainForm::memberBrowseClick() {
    if (!memberSheet) {
        // The page reaches this window's rights check and notProvided notice through the Hooks
        // callbacks, and gets the logged-in user as well. It is made once and kept in the stack.
        memberSheet = new MemberPage(
            dm(),
            MemberPage::Hooks{[this] { return CheckFullRights(); }, [this] { notProvided(); }, session().LoginUser},
            pages);
        addPage(memberSheet);
    }
    showPage(memberSheet);
}

void TmainForm::memberEntryClick() {
    TmemberaddForm form(dm().connection(), this);
    // Cards entered show in the grid at once.
    QObject::connect(&form, &TmemberaddForm::cardsAdded, this, [this] {
        // While member browse has never been opened memberSheet is null, so there is nothing to
        // refresh.
        if (memberSheet)
            memberSheet->refreshRows();
    });
    ui::execModal(form);
}

void TmainForm::smsClick() {
    // The SMS window gets the cloud site base and a callback that opens addresses through openpage
    // with the desktop's handler.
    TmsgForm form(
        dm().connection(), cloud_.siteBase(), [this](const QString& address) { openpage(address); }, this);
    ui::execModal(form);
}

void TmainForm::pointsClick() {
    TjifenSetForm form(dm().connection(), this);
    ui::execModal(form);
}

} // namespace shop::console
