// The ribbon commands of the shop settings page and the value-added services window.
#include "console/services/zengzhiform.h"
#include "console/shell/mainform.h"
#include "platform/uiseam.h"

#include "console/maintenance/maintenancebox.h"
#include "console/maintenance/settingpage.h"
#include "console/shell/consoledm.h"

#include <QStackedWidget>

namespace shop::console {

void TmainForm::settingsClick() {
    if (!settingSheet) {
        settingSheet = new SettingPage(dm(), AutoStart::forThisShop(), pages);
        settingSheet->maintenance->LoginUser = session().LoginUser;
        addPage(settingSheet);
    }
    showPage(settingSheet);
}

void TmainForm::servicesShopClick() {
    Tzengzhifrm form(dm(), cloud_, this);
    form.setGeometry(zengzhiPlacement(size()));
    ui::execModal(form);
}

} // namespace shop::console
