// The ribbon commands of the member pages, windows and SMS.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/shell/mainform.h"

#include "console/shell/consoledm.h"
#include "console/sms/msgform.h"
#include "platform/uiseam.h"

namespace shop::console {

void TmainForm::memberBrowseClick() {
    notProvided();
}

void TmainForm::memberEntryClick() {
    notProvided();
}

void TmainForm::smsClick() {
    TmsgForm form(
        dm().connection(), cloud_.siteBase(), [this](const QString& address) { openpage(address); }, this);
    ui::execModal(form);
}

void TmainForm::pointsClick() {
    notProvided();
}

} // namespace shop::console
