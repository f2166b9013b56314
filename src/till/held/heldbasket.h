// The basket file of a held sale, "<serial>.txt" in the shop folder: every basket line with its
// barcode, its thirteen sub-values in order, its state mark and the receipt a returned line came
// from, as a versioned UTF-8 JSON document.
#pragma once

#include "till/basket/basketline.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace shop::till::held {

inline constexpr int kBasketFileVersion = 1;

QByteArray basketFileBytes(const QString& serial, const std::vector<BasketLine>& lines);

// The lines of a basket file; nothing, with the reason in `fault`, when the bytes are not a
// whole basket file of a version this till reads.
std::optional<std::vector<BasketLine>> parseBasketFile(const QByteArray& bytes, QString* fault = nullptr);

} // namespace shop::till::held
