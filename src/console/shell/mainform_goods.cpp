// The ribbon commands of the goods and service pages, time-window prices and barcode labels.
// Each says "该功能尚未提供" until its page or window is built here.
#include "console/shell/mainform.h"

#include "console/labels/barcodeform.h"
#include "platform/uiseam.h"

namespace shop::console {

void TmainForm::goodsBrowseClick() {
    notProvided();
}

void TmainForm::goodsQueryClick() {
    notProvided();
}

void TmainForm::goodsEntryClick() {
    notProvided();
}

void TmainForm::priceClick() {
    notProvided();
}

void TmainForm::servicesClick() {
    notProvided();
}

void TmainForm::barcodeClick() {
    TbarcodeForm form(dm(), this);
    ui::execModal(form);
}

} // namespace shop::console
