// Text that goes to a receipt printer or a pole display: names and other values typed in the
// back office or read from files must not carry control characters of their own, or a name
// could open the drawer, cut the paper or break a receipt line.
#pragma once

#include <QString>

namespace shop {

// `text` without its control characters (U+0000 to U+001F, DEL and U+0080 to U+009F); a tab
// becomes a blank, so that words it kept apart stay apart.
QString printableText(const QString& text);

} // namespace shop
