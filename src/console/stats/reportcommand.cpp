/*
 * Runs the two window-free commands that write a PDF: a shop report chosen by name, and sheets of
 * barcode labels. Each one parses its arguments with parseOptions, then checks every option and
 * the output path before it opens the shop database. It then reads what it needs, closes the
 * connection and passes the prepared pages to write. Any refusal is a CommandOutcome built by
 * refused, and a thrown db::DbError becomes one as well.
 */
#include "console/stats/reportcommand.h"

#include "console/labels/labelsheet.h"
#include "console/stats/salesstatements.h"
#include "console/stats/shopreports.h"
#include "db/dberror.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace shop::console {

namespace {

// The most labels of one code a command prints: more is a typing slip.
constexpr int kMaxCopies = 10000;

// The first field is 1 and the message is the only entry of the second; the third is left empty.
CommandOutcome refused(const QString& message) {
    return {1, {message}, {}};
}

// "--name value" pairs after the leading words; each name once unless it is in `repeated`.
struct Options {
    // Arguments not starting with "--", kept in the order given.
    QStringList words;
    // Each option's values in the order given; only options listed as repeatable hold more than
    // one.
    QHash<QString, QStringList> values;
    // The first problem found; parsing stops there, so words and values may be partial.
    QString error;

    bool has(const QString& name) const { return values.contains(name); }
    // The first value, or an empty string when the option is absent.
    QString value(const QString& name) const { return values.value(name).value(0); }
};

// Any "--" argument must be in known, and it always takes the next argument as its value, even one
// starting with "--". So "--from --to" gives --from the value "--to", and "--to" is then not read
// as an option.
Options parseOptions(const QStringList& args, const QStringList& known, const QStringList& repeated = {}) {
    Options out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QStringLiteral("--"))) {
            out.words.append(arg);
            continue;
        }
        if (!known.contains(arg)) {
            out.error = QStringLiteral("不认识的选项 %1").arg(arg);
            return out;
        }
        if (i + 1 >= args.size()) {
            out.error = QStringLiteral("%1 后面缺少值").arg(arg);
            return out;
        }
        // A second --cashier is refused, while every --code in repeated is appended.
        if (out.values.contains(arg) && !repeated.contains(arg)) {
            out.error = QStringLiteral("%1 只能给一次").arg(arg);
            return out;
        }
        out.values[arg].append(args.at(++i));
    }
    return out;
}

bool parseDay(const QString& text, QDate& day) {
    day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A text counts only if the parsed day is valid and formats back to exactly the same text.
    return day.isValid() && day.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

// The output file: named, a .pdf, in a folder that exists.
QString checkOutput(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("请用 --out 给出要写的PDF文件");
    // The extension is checked case-insensitively, so "A.PDF" passes.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("输出文件须以 .pdf 结尾：%1").arg(path);
    const QFileInfo file(path);
    // QFileInfo resolves a relative path against the current directory. The folder must already
    // exist, because nothing creates it.
    if (!file.absoluteDir().exists())
        return QStringLiteral("文件夹不存在：%1").arg(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("%1 是一个文件夹").arg(path);
    return {};
}

// Writes the prepared sheets or report; codes that print without bars are said, not refused.
CommandOutcome write(const std::optional<report::PreparedReport>& prepared, const QString& error, const QString& path) {
    // With nothing prepared, the preparer's error becomes the refusal.
    if (!prepared)
        return refused(error);
    CommandOutcome out;
    // Codes that print without bars are only reported; the PDF is still written and the outcome is
    // not a refusal.
    if (!prepared->refusedCodes.isEmpty())
        out.errors.append(QStringLiteral("以下条码无法打印成条形码：") +
                          prepared->refusedCodes.join(QStringLiteral("、")));
    const QString failure = report::writePdf(*prepared, path);
    // A write failure returns a fresh refusal, so any note about refused codes is dropped.
    if (!failure.isEmpty())
        return refused(failure);
    // For example "已写入 out.pdf（3 页）".
    out.done = QStringLiteral("已写入 %1（%2 页）").arg(path).arg(prepared->pages.size());
    return out;
}

struct ReportName {
    const char* name;
    ShopReport kind;
};
// Names are matched case-insensitively, so "DAYREPORT" chooses the day report.
constexpr ReportName kReports[] = {
    {"dayReport", ShopReport::Day},   {"monthReport", ShopReport::Month},    {"topReport", ShopReport::Ranking},
    {"yearReport", ShopReport::Year}, {"alarmReport", ShopReport::LowStock}, {"saleReport", ShopReport::SalesRecord},
};

QString reportNames() {
    QStringList names;
    for (const ReportName& r : kReports)
        names.append(QString::fromLatin1(r.name));
    return names.join(QStringLiteral("、"));
}

// The options a report takes besides --out.
QStringList optionsOf(ShopReport kind) {
    switch (kind) {
    case ShopReport::Day:
        return {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--cashier")};
    case ShopReport::Month:
        return {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--cashier")};
    case ShopReport::Ranking:
        return {QStringLiteral("--from"), QStringLiteral("--to")};
    case ShopReport::Year:
        return {QStringLiteral("--year")};
    case ShopReport::LowStock:
        return {};
    case ShopReport::SalesRecord:
        return {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--sales")};
    }
    return {};
}

// Fills the request's period and year from the options; an error text when they do not make sense.
QString readPeriod(const Options& o, ReportRequest& request) {
    const QDate today = Clock::today();
    if (request.kind == ShopReport::Year) {
        request.year = today.year();
        if (o.has(QStringLiteral("--year"))) {
            const QString text = o.value(QStringLiteral("--year"));
            bool ok = false;
            // The text must be exactly four characters, parse as an int and be at least 1900:
            // "2015" passes, "15" and "0999" are refused.
            request.year = text.toInt(&ok);
            if (!ok || text.size() != 4 || request.year < 1900)
                return QStringLiteral("年份须为四位数字，如 2015：%1").arg(text);
        }
        return {};
    }
    if (request.kind == ShopReport::LowStock)
        return {};
    const bool day = request.kind == ShopReport::Day;
    // Defaults: today alone for the day report; the 1st of this month to today for the others.
    request.from = day ? today : QDate(today.year(), today.month(), 1);
    request.to = today;
    if (o.has(QStringLiteral("--from")) && !parseDay(o.value(QStringLiteral("--from")), request.from))
        return QStringLiteral("日期须写成 yyyy-MM-dd，如 2015-03-04：%1").arg(o.value(QStringLiteral("--from")));
    if (o.has(QStringLiteral("--to")) && !parseDay(o.value(QStringLiteral("--to")), request.to))
        return QStringLiteral("日期须写成 yyyy-MM-dd，如 2015-03-04：%1").arg(o.value(QStringLiteral("--to")));
    // Given only --to, the day is --to; given only --from, the day is --from. Given both, they
    // must be the same day.
    if (day) {
        // One day: --from, or --to alone, or both the same.
        if (!o.has(QStringLiteral("--from")))
            request.from = request.to;
        else if (!o.has(QStringLiteral("--to")))
            request.to = request.from;
        if (request.from != request.to)
            return QStringLiteral("日报表只统计一天：--from 与 --to 须为同一天");
        return {};
    }
    // A period of one day, with from equal to to, is accepted.
    if (request.from > request.to)
        return QStringLiteral("开始日期 %1 晚于结束日期 %2")
            .arg(request.from.toString(QStringLiteral("yyyy-MM-dd")),
                 request.to.toString(QStringLiteral("yyyy-MM-dd")));
    return {};
}

} // namespace

QString reportCommandUsage() {
    return QStringLiteral("  shopdb --home DIR report NAME [--from yyyy-MM-dd --to yyyy-MM-dd | --year YYYY]\n"
                          "         [--cashier NAME] [--sales CODE] --out FILE.pdf\n"
                          "         NAME: dayReport monthReport topReport yearReport alarmReport saleReport\n"
                          "  shopdb --home DIR labels --layout 1|2|3 --code CODE[:COPIES] ... --out FILE.pdf");
}

CommandOutcome runReportCommand(const QStringList& args) {
    // Every option is allowed while parsing; the per-report check comes after the name is known.
    const QStringList all = {QStringLiteral("--from"),    QStringLiteral("--to"),    QStringLiteral("--year"),
                             QStringLiteral("--cashier"), QStringLiteral("--sales"), QStringLiteral("--out")};
    const Options o = parseOptions(args, all);
    if (!o.error.isEmpty())
        return refused(o.error);
    // Exactly one word, the report name, must remain.
    if (o.words.size() != 1)
        return refused(QStringLiteral("请给出一个报表名：") + reportNames());
    const ReportName* chosen = nullptr;
    for (const ReportName& r : kReports)
        if (o.words.first().compare(QString::fromLatin1(r.name), Qt::CaseInsensitive) == 0)
            chosen = &r;
    if (!chosen)
        return refused(QStringLiteral("没有名为 %1 的报表；可用的报表：%2").arg(o.words.first(), reportNames()));
    const QString name = QString::fromLatin1(chosen->name);
    ReportRequest request;
    request.kind = chosen->kind;
    const QStringList takes = optionsOf(request.kind);
    // For example, yearReport with --from is refused with "yearReport 不用 --from".
    for (auto it = o.values.cbegin(); it != o.values.cend(); ++it)
        if (it.key() != QStringLiteral("--out") && !takes.contains(it.key()))
            return refused(QStringLiteral("%1 不用 %2").arg(name, it.key()));
    // The output path, the period and the need for --sales are all checked before the database is
    // opened, so these refusals never touch it.
    const QString output = o.value(QStringLiteral("--out"));
    if (const QString bad = checkOutput(output); !bad.isEmpty())
        return refused(bad);
    if (const QString bad = readPeriod(o, request); !bad.isEmpty())
        return refused(bad);
    if (request.kind == ShopReport::SalesRecord && !o.has(QStringLiteral("--sales")))
        return refused(QStringLiteral("saleReport 需要 --sales 给出销售人员的代码"));

    try {
        auto connection = db::openShopDatabase(datFilePath());
        if (o.has(QStringLiteral("--cashier"))) {
            request.cashier = o.value(QStringLiteral("--cashier"));
            // The name must match an entry of the cashier list exactly.
            if (!SalesStatements::cashiers(*connection).contains(request.cashier))
                return refused(QStringLiteral("没有名为 %1 的收银员").arg(request.cashier));
        }
        if (o.has(QStringLiteral("--sales"))) {
            const QString code = o.value(QStringLiteral("--sales"));
            // Several people with the same code resolve to the lowest sales_id. No row, or a null
            // id, is refused.
            const QVariant id =
                connection->scalar(QStringLiteral("select sales_id from sales where sales_No=:code order by sales_id"),
                                   {{QStringLiteral("code"), code}});
            if (!id.isValid() || id.isNull())
                return refused(QStringLiteral("没有代码为 %1 的销售人员").arg(code));
            request.salesId = id.toLongLong();
        }
        PreparedShopReport prepared = prepareShopReport(*connection, request);
        // The connection is closed before the PDF is written.
        connection.reset();
        return write(prepared.report, prepared.error, output);
    } catch (const db::DbError& e) {
        return refused(e.message());
    }
}

CommandOutcome runLabelsCommand(const QStringList& args) {
    // Only --code may be given more than once.
    const Options o =
        parseOptions(args, {QStringLiteral("--layout"), QStringLiteral("--code"), QStringLiteral("--out")},
                     {QStringLiteral("--code")});
    if (!o.error.isEmpty())
        return refused(o.error);
    if (!o.words.isEmpty())
        return refused(QStringLiteral("多余的参数：%1").arg(o.words.join(u' ')));
    const QString layoutText = o.value(QStringLiteral("--layout"));
    // The text must be exactly "1", "2" or "3", so "01" is refused.
    if (layoutText != QStringLiteral("1") && layoutText != QStringLiteral("2") && layoutText != QStringLiteral("3"))
        return refused(QStringLiteral("--layout 须为 1（4列*11行）、2（5列*15行）或 3（6列*19行）"));
    const QString output = o.value(QStringLiteral("--out"));
    if (const QString bad = checkOutput(output); !bad.isEmpty())
        return refused(bad);
    const QStringList codes = o.values.value(QStringLiteral("--code"));
    if (codes.isEmpty())
        return refused(QStringLiteral("请用 --code 给出至少一个条码"));

    // CODE or CODE:COPIES; a code may itself hold ':', the copies are the digits after the last.
    static const QRegularExpression withCopies(QStringLiteral("^(.+):(\\d+)$"));
    struct Wanted {
        QString code;
        int copies = 1;
    };
    std::vector<Wanted> wanted;
    for (const QString& arg : codes) {
        Wanted w{arg, 1};
        // "A:B:5" gives code "A:B" with 5 copies. "A:" stays code "A:" with one copy, because \d+
        // needs a digit. "A:0" and a count too large for an int are refused.
        if (const QRegularExpressionMatch m = withCopies.match(arg); m.hasMatch()) {
            bool ok = false;
            w.code = m.captured(1);
            w.copies = m.captured(2).toInt(&ok);
            if (!ok || w.copies < 1 || w.copies > kMaxCopies)
                return refused(QStringLiteral("张数须为 1 到 %1：%2").arg(kMaxCopies).arg(arg));
        }
        // A code that is only whitespace is refused; " :3" reaches this check with code " ".
        if (w.code.trimmed().isEmpty())
            return refused(QStringLiteral("条码不能为空：%1").arg(arg));
        wanted.push_back(w);
    }

    try {
        auto connection = db::openShopDatabase(datFilePath());
        std::vector<LabelRow> labels;
        {
            // All lookups share one read transaction and one prepared query, which is rebound for
            // each code.
            db::ReadTransaction snapshot(*connection);
            db::Query goods(*connection);
            // When several goods share a barcode, the one with the lowest goods_id supplies the
            // name and price.
            goods.setSql(QStringLiteral("select name,price from goods where barcode=:code order by goods_id limit 1"));
            QStringList unknown;
            for (const Wanted& w : wanted) {
                goods.bindAll({{QStringLiteral("code"), w.code}});
                goods.open();
                // Unknown codes are collected so that one refusal names them all. If any is
                // unknown, no labels are written at all.
                if (goods.eof()) {
                    unknown.append(w.code);
                    continue;
                }
                const LabelRow row{w.code, goods.value(0).toString(), goods.value(1).toDouble()};
                // The copies of a code sit next to each other, and codes keep the order of their
                // --code options.
                labels.insert(labels.end(), size_t(w.copies), row);
            }
            if (!unknown.isEmpty())
                return refused(QStringLiteral("没有这些条码的商品：") + unknown.join(QStringLiteral("、")));
        }
        // The connection is closed before the sheets are laid out and written.
        connection.reset();
        const PreparedLabels prepared = prepareLabelSheets(labels, layoutText.toInt());
        return write(prepared.report, prepared.error, output);
    } catch (const db::DbError& e) {
        return refused(e.message());
    }
}

} // namespace shop::console
