// The ribbon commands of the shop settings page and the value-added services window.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/services/zengzhiform.h"
#include "console/shell/mainform.h"
#include "platform/uiseam.h"

namespace shop::console {

void TmainForm::settingsClick() {
    notProvided();
}

void TmainForm::servicesShopClick() {
    Tzengzhifrm form(dm(), cloud_, this);
    form.setGeometry(zengzhiPlacement(size()));
    ui::execModal(form);
}

} // namespace shop::console
