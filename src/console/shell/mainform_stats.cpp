// The ribbon commands of the statistics pages and the sales staff page. Each page is made when
// its button is first pressed and works its figures out again whenever it is shown.
#include "console/shell/mainform.h"

#include "console/stats/daypage.h"
#include "console/stats/monthpage.h"
#include "console/stats/salesstaffpage.h"
#include "console/stats/stockpage.h"
#include "console/stats/yearpage.h"

#include <QStackedWidget>

namespace shop::console {

namespace {
template <class Page> void openPage(TmainForm& form, Page*& page) {
    if (!page) {
        page = new Page(form.dm(), form.pages);
        form.addPage(page);
    }
    form.showPage(page);
}
} // namespace

void TmainForm::dayStatsClick() {
    openPage(*this, ritongjisheet);
}

void TmainForm::monthStatsClick() {
    openPage(*this, yuetongjiSheet);
}

void TmainForm::yearStatsClick() {
    openPage(*this, niantongjiSheet);
}

void TmainForm::stockStatsClick() {
    openPage(*this, kucunSheet);
}

void TmainForm::salesStaffClick() {
    openPage(*this, SalesSheet);
}

} // namespace shop::console
