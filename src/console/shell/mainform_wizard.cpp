// The first-run wizard after the login of a shop without a name of its own.
#include "cloud/cloudapi.h"
#include "cloud/cloudconfig.h"
#include "console/shell/consoledm.h"
#include "console/shell/mainform.h"
#include "console/wizard/firstrunsetup.h"
#include "console/wizard/wizardform.h"
#include "platform/uiseam.h"

#include <QFileInfo>
#include <QPrinterInfo>

namespace shop::console {

void TmainForm::openFirstRunWizard() {
    std::optional<cloud::Fields> profile;
    {
        TwizardForm wizard(dm_, QPrinterInfo::availablePrinterNames(), this);
        ui::execModal(wizard);
        profile = wizard.profileMessage();
    }
    // The shop's profile goes out once the window is closed; what the cloud answers is not read.
    if (!profile || !QFileInfo::exists(cloud::CloudConfig::filePath()))
        return;
    const cloud::CloudConfig config = cloud::CloudConfig::load();
    background_.run<bool>(
        [config, fields = *profile] {
            return cloud::CloudApi(config).post(QString::fromUtf16(kShopProfilePath), fields).success();
        },
        [](bool) {});
}

} // namespace shop::console
