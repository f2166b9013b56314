// The ribbon commands of the goods and service pages, time-window prices and barcode labels.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/goods/addgoodsform.h"
#include "console/goods/goodspage.h"
#include "console/goods/goodsquerypage.h"
#include "console/shell/consoledm.h"
#include "console/shell/mainform.h"
#include "platform/uiseam.h"

#include <QStackedWidget>

namespace shop::console {

Goodsbrwsheet* TmainForm::goodsPage() {
    if (!Goodsbrwsheet_) {
        Goodsbrwsheet_ = new Goodsbrwsheet(dm(), session(), pages);
        Goodsbrwsheet_->onReportStock = [this] { notProvided(); };
        Goodsbrwsheet_->onPrintBarcodes = [this] { notProvided(); };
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
            if (Goodsbrwsheet_ && currentPage() == Goodsbrwsheet_)
                Goodsbrwsheet_->reread();
        },
        this);
    ui::execModal(form);
}

void TmainForm::priceClick() {
    notProvided();
}

void TmainForm::servicesClick() {
    Goodsbrwsheet* page = goodsPage();
    showPage(page);
    page->showServices();
}

void TmainForm::barcodeClick() {
    notProvided();
}

} // namespace shop::console
