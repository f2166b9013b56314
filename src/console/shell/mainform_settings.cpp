// The ribbon commands of the shop settings page and the value-added services window.
// The services window says "该功能尚未提供" until it is built here.
#include "console/shell/mainform.h"

#include "console/maintenance/settingpage.h"
#include "console/shell/consoledm.h"

#include <QStackedWidget>

namespace shop::console {

void TmainForm::settingsClick() {
    if (!settingSheet) {
        settingSheet = new SettingPage(dm(), AutoStart::forThisShop(), pages);
        addPage(settingSheet);
    }
    showPage(settingSheet);
}

void TmainForm::servicesShopClick() {
    notProvided();
}

} // namespace shop::console
