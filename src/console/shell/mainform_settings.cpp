// The ribbon commands of the shop settings page and the value-added services window.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/shell/mainform.h"

namespace shop::console {

void TmainForm::settingsClick() {
    notProvided();
}

void TmainForm::servicesShopClick() {
    notProvided();
}

} // namespace shop::console
