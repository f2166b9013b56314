// The printed reports of the statistics and sales staff pages: what each reads (all inside one
// read transaction, before anything is shown), the variables its template asks for, and the
// report prepared whole from its template.
#pragma once

#include "db/connection.h"
#include "report/preparedreport.h"
#include "report/reportdata.h"

#include <QDate>
#include <QString>

#include <optional>

namespace shop::console {

enum class ShopReport { Day, Month, Ranking, Year, LowStock, SalesRecord };

struct ReportRequest {
    ShopReport kind = ShopReport::Day;
    QDate from; // day: the day; month, ranking, sales record: the period
    QDate to;
    QString cashier; // empty: all cashiers
    int year = 0;
    qint64 salesId = 0;
};

// "dayReport.rpt", … and the report's title ("统计日报表", "年统计报表", "低库存报表", "销售员报表").
QString reportTemplateFile(ShopReport kind);
QString reportTitle(ShopReport kind);
// The shop folder's copy of a template, or the shipped one when the folder has none.
QString reportTemplatePath(const QString& file);
// "yyyy年MM月" of `from`, or "yyyy年MM月-yyyy年MM月" when the period spans two months.
QString periodMonths(const QDate& from, const QDate& to);

// The datasets and variables of a report.
report::ReportData readReportData(db::Connection& connection, const ReportRequest& request);

struct PreparedShopReport {
    std::optional<report::PreparedReport> report;
    QString error; // a template that does not load, or a failed read
};
// Reads, loads the template and lays the report out; nothing here waits for a person.
PreparedShopReport prepareShopReport(db::Connection& connection, const ReportRequest& request);

} // namespace shop::console
