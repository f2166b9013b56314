// The ribbon commands of the member pages, windows and SMS.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/shell/mainform.h"

namespace shop::console {

void TmainForm::memberBrowseClick() {
    notProvided();
}

void TmainForm::memberEntryClick() {
    notProvided();
}

void TmainForm::smsClick() {
    notProvided();
}

void TmainForm::pointsClick() {
    notProvided();
}

} // namespace shop::console
