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
template <class Page> Page* openPage(TmainForm& form, Page*& page) {
    if (!page) {
        page = new Page(form.dm(), form.pages);
        form.addPage(page);
    }
    form.showPage(page);
    return page;
}
} // namespace

void TmainForm::dayStatsClick() {
    const bool made = ritongjisheet;
    openPage(*this, ritongjisheet);
    if (!made)
        connect(ritongjisheet, &DayPage::reportRequested, this, &TmainForm::notProvided);
}

void TmainForm::monthStatsClick() {
    const bool made = yuetongjiSheet;
    openPage(*this, yuetongjiSheet);
    if (!made) {
        connect(yuetongjiSheet, &MonthPage::reportRequested, this, &TmainForm::notProvided);
        connect(yuetongjiSheet, &MonthPage::rankingRequested, this, &TmainForm::notProvided);
    }
}

void TmainForm::yearStatsClick() {
    const bool made = niantongjiSheet;
    openPage(*this, niantongjiSheet);
    if (!made)
        connect(niantongjiSheet, &YearPage::reportRequested, this, &TmainForm::notProvided);
}

void TmainForm::stockStatsClick() {
    const bool made = kucunSheet;
    openPage(*this, kucunSheet);
    if (!made)
        connect(kucunSheet, &StockPage::lowStockRequested, this, &TmainForm::notProvided);
}

void TmainForm::salesStaffClick() {
    const bool made = SalesSheet;
    openPage(*this, SalesSheet);
    if (!made)
        connect(SalesSheet, &SalesStaffPage::recordRequested, this, &TmainForm::notProvided);
}

} // namespace shop::console
