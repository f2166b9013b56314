// "shopdb report" and "shopdb labels": the console's printed reports and label sheets written
// to PDF without opening the console, for the night's mail or a script. Everything is checked
// before the file is written; a refusal leaves no file behind.
#pragma once

#include <QString>
#include <QStringList>

namespace shop::console {

struct CommandOutcome {
    int exitCode = 0;
    QStringList errors; // for standard error: refusals, and codes printed without bars
    QString done;       // for standard output
};

// report NAME [--from yyyy-MM-dd --to yyyy-MM-dd | --year YYYY] [--cashier NAME] [--sales CODE] --out FILE.pdf
// NAME is one of dayReport, monthReport, topReport, yearReport, alarmReport, saleReport; the
// datasets and variables are the console buttons'. Without dates: today for the day report,
// this month up to today for the others, this year for the year report.
CommandOutcome runReportCommand(const QStringList& args);

// labels --layout 1|2|3 --code CODE[:COPIES] … --out FILE.pdf: sheets of labels of the goods
// with these barcodes (one copy unless said), as the label window prints them.
CommandOutcome runLabelsCommand(const QStringList& args);

// The lines shopdb's usage gives for the two commands.
QString reportCommandUsage();

} // namespace shop::console
