// The bars of a barcode value as zint encodes them, in modules, and whether they fit a box with
// every module a whole number of dots.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace shop::report {

// Module runs (start, width in modules) and the number of modules from the first bar to the last.
struct Bars {
    std::vector<std::pair<int, int>> runs;
    int modules = 0;
};

// Quiet zone on each side of the bars, in modules.
constexpr int kQuietModules = 10;
// The coarsest printer labels go to: a thermal label printer's 203 dots per inch.
constexpr double kLabelPrinterDpi = 203;

// The bars of `value` as `type` ("code128" or "ean13"); none when the value is refused
// (barcodeRefusal) or zint cannot encode it.
std::optional<Bars> encodeBars(const QString& type, const QString& value);

// Dots per module for bars in `widthDots`, the quiet zones included; 0 when they do not fit.
int moduleDots(const Bars& bars, double widthDots);

} // namespace shop::report
