// The ribbon commands of the statistics pages and the sales staff page.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/shell/mainform.h"

namespace shop::console {

void TmainForm::dayStatsClick() {
    notProvided();
}

void TmainForm::monthStatsClick() {
    notProvided();
}

void TmainForm::yearStatsClick() {
    notProvided();
}

void TmainForm::stockStatsClick() {
    notProvided();
}

void TmainForm::salesStaffClick() {
    notProvided();
}

} // namespace shop::console
