/*
 * Encodes a barcode value with zint into vector rectangles and turns them into runs of whole
 * modules, measured from the leftmost bar and independent of the drawing size. moduleDots then
 * tells how many printer dots each module gets in a given width.
 */
#include "report/barcodebars.h"

#include "report/textmeasure.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace shop::report {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

std::optional<Bars> encodeBars(const QString& type, const QString& value) {
    if (!barcodeRefusal(type, value).isEmpty())
        return std::nullopt;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    // Any type other than "ean13" that barcodeRefusal lets through is encoded as Code 128; no
    // human-readable text is drawn.
    symbol->symbology = type == u"ean13" ? BARCODE_EANX : BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->scale = 1;
    const QByteArray bytes = value.toLatin1();
    // zint returns 5 and above for errors; lower values are warnings, and the bars are kept.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size())) >=
        5)
        return std::nullopt;
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= 5 || !symbol->vector)
        return std::nullopt;
    // The narrowest bar is one module.
    double narrowest = 1e9, left = 1e9, right = 0;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        narrowest = std::min<double>(narrowest, r->width);
        left = std::min<double>(left, r->x);
        right = std::max<double>(right, r->x + r->width);
    }
    if (narrowest <= 0 || right <= left)
        return std::nullopt;
    Bars bars;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        bars.runs.emplace_back(int(std::lround((r->x - left) / narrowest)), int(std::lround(r->width / narrowest)));
    bars.modules = int(std::lround((right - left) / narrowest));
    return bars;
}

int moduleDots(const Bars& bars, double widthDots) {
    // The quiet zones add 20 modules: 95 modules in 319 dots give floor(319 / 115) = 2 dots a
    // module.
    return std::max(0, int(std::floor(widthDots / (bars.modules + 2 * kQuietModules))));
}

} // namespace shop::report
