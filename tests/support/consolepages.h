// Driving the console's pages as the owner does: ribbon buttons, grid lines, waiting for reads.
#pragma once

#include "console/grid/datagrid.h"
#include "console/shell/mainform.h"

#include <QStringList>

#include <functional>

namespace shop::test {

// Clicks a ribbon button the way the owner does: its tab first, then the button.
void pressRibbon(console::TmainForm& form, const QString& text);
// Processes events until `done` holds (false after `timeoutMs`).
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
// The grid's lines as shown, cells joined by '|'.
QStringList gridLines(const console::DataGrid& grid);
// Clicks the line whose first cell reads `text`.
void clickGridLine(console::DataGrid& grid, const QString& text);

} // namespace shop::test
