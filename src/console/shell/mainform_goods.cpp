// The ribbon commands of the goods and service pages, time-window prices and barcode labels.
#include "console/goods/addgoodsform.h"
#include "console/goods/goodspage.h"
#include "console/goods/goodsquerypage.h"
#include "console/goods/pricepage.h"
#include "console/shell/consoledm.h"
#include "console/shell/mainform.h"
#include "platform/uiseam.h"

#include <QLineEdit>
#include <QStackedWidget>

#include "console/labels/barcodeform.h"
#include "platform/uiseam.h"

namespace shop::console {

// Makes the goods page on the first call and adds it to the stack; later calls return the same
// page. goodsBrowseClick and servicesClick share this one page and only change what it lists.
Goodsbrwsheet* TmainForm::goodsPage() {
    if (!Goodsbrwsheet_) {
        Goodsbrwsheet_ = new Goodsbrwsheet(dm(), session(), pages);
        addPage(Goodsbrwsheet_);
    }
    return Goodsbrwsheet_;
}

void TmainForm::goodsBrowseClick() {
    Goodsbrwsheet* page = goodsPage();
    showPage(page);
    page->showGoods();
}

void TmainForm::goodsQueryClick() {
    if (!goodsquerysheet_) {
        // The query page gets only the database connection, not the session.
        goodsquerysheet_ = new goodsquerysheet(dm().connection(), pages);
        addPage(goodsquerysheet_);
    }
    showPage(goodsquerysheet_);
}

void TmainForm::goodsEntryClick() {
    GoodsCatalog catalog(dm().connection());
    TaddGoodsForm form(
        catalog, session().FullRights,
        [this] {
            // The page is reread only when it exists and is the page in front. A page never
            // opened, or one hidden behind another page, is left alone.
            if (Goodsbrwsheet_ && currentPage() == Goodsbrwsheet_)
                Goodsbrwsheet_->reread();
        },
        this);
    ui::execModal(form);
}

void TmainForm::priceClick() {
    if (!pricesheet_) {
        pricesheet_ = new pricesheet(dm().connection(), pages);
        addPage(pricesheet_);
    }
    showPage(pricesheet_);
    // The price query runs again on every click, so the list is fresh each time the page is shown,
    // and then the cursor goes to the search box.
    pricesheet_->queryBtnClick();
    pricesheet_->searchEdit->setFocus();
}

void TmainForm::servicesClick() {
    Goodsbrwsheet* page = goodsPage();
    showPage(page);
    page->showServices();
}

void TmainForm::barcodeClick() {
    TbarcodeForm form(dm(), this);
    ui::execModal(form);
}

} // namespace shop::console
