// Laying a template out over its datasets: bands repeated per row, detail rows under their
// master row, groups, pages broken between bands, sums over a group, a page or the report.
#include "report/barcodebars.h"
#include "report/preparedreport.h"
#include "report/reportformat.h"
#include "report/textmeasure.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace shop::report {

namespace {

// One piece of a parsed text: either a literal, or an expression worked out at each placement.
// `dataset` and `field` are kept as written and are matched without regard to case later.
struct Segment {
    enum class Kind { Literal, Variable, Field, Sum, Count, Page, Pages, Row, Date };
    Kind kind = Kind::Literal;
    QString text; // literal text or variable name (lower case)
    QString dataset;
    QString field;
};

// Splits a text into literals and [expressions]; "[[" is a bracket. False with the bad part.
bool parseText(const QString& text, std::vector<Segment>& out, QString& bad) {
    // The expressions recognised are dataset."field", SUM(dataset."field"), COUNT(dataset), a bare
    // word for a variable, and #page, #pages, #row and #date.
    static const QRegularExpression field(QStringLiteral(R"re(^(\w+)\."([^"]+)"$)re"));
    static const QRegularExpression sum(QStringLiteral(R"re(^SUM\(\s*(\w+)\."([^"]+)"\s*\)$)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression count(QStringLiteral(R"re(^COUNT\(\s*(\w+)\s*\)$)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression variable(QStringLiteral(R"re(^\w+$)re"));
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal.append(text[i]);
            continue;
        }
        // Only '[' needs doubling; a single ']' outside an expression is plain text.
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal.append(u'[');
            ++i;
            continue;
        }
        // The expression ends at the first ']' after its '[', so an expression cannot contain ']'.
        // An unclosed '[' fails, with the rest of the text as the bad part.
        const qsizetype close = text.indexOf(u']', i);
        if (close < 0) {
            bad = text.mid(i);
            return false;
        }
        const QString expression = text.mid(i + 1, close - i - 1).trimmed();
        i = close;
        // The literal gathered so far is flushed before the expression so that the segments keep
        // the text's order; a text with no brackets gives one literal segment.
        if (!literal.isEmpty())
            out.push_back({Segment::Kind::Literal, literal, {}, {}});
        literal.clear();
        const QString lower = expression.toLower();
        QRegularExpressionMatch m;
        // The # names are compared in lower case, so [#PAGE] works too; SUM and COUNT match in any
        // case.
        if (lower == u"#page")
            out.push_back({Segment::Kind::Page, {}, {}, {}});
        else if (lower == u"#pages")
            out.push_back({Segment::Kind::Pages, {}, {}, {}});
        else if (lower == u"#row")
            out.push_back({Segment::Kind::Row, {}, {}, {}});
        else if (lower == u"#date")
            out.push_back({Segment::Kind::Date, {}, {}, {}});
        else if ((m = sum.match(expression)).hasMatch())
            out.push_back({Segment::Kind::Sum, {}, m.captured(1), m.captured(2)});
        else if ((m = count.match(expression)).hasMatch())
            out.push_back({Segment::Kind::Count, {}, m.captured(1), {}});
        else if ((m = field.match(expression)).hasMatch())
            out.push_back({Segment::Kind::Field, {}, m.captured(1), m.captured(2)});
        else if (variable.match(expression).hasMatch())
            out.push_back({Segment::Kind::Variable, lower, {}, {}});
        else {
            // Anything else fails as a whole, for example [a b].
            bad = QStringLiteral("[") + expression + u']';
            return false;
        }
    }
    if (!literal.isEmpty())
        out.push_back({Segment::Kind::Literal, literal, {}, {}});
    return true;
}

// `item` points into the template, so the template must outlive the Layout.
struct CompiledItem {
    const ReportItem* item;
    std::vector<Segment> segments;
};

// A band with its dataset found and its texts and condition parsed once, so that each row only
// evaluates segments. The pointers refer to the template and ReportData the Layout was built with.
struct CompiledBand {
    const ReportBand* band;
    std::vector<CompiledItem> items;
    std::vector<Segment> condition;
    const ReportDataset* data = nullptr;
    // Detail bands: the rows of each master key, and the field pair.
    QHash<QString, std::vector<int>> byKey;
    // The link's column in the detail dataset and in the master dataset; -1 outside detail bands.
    int detailField = -1;
    int masterField = -1;
};

// Running totals of one scope: for each dataset, the number of rows placed and the sum of every
// numeric field.
struct Sums {
    QHash<QString, double> values; // "dataset\nfield" lower case
    QHash<QString, int> counts;    // dataset lower case
    void clear() {
        values.clear();
        counts.clear();
    }
};

// This must build keys the same way count() does, or SUM would always read 0.
QString sumKey(const QString& dataset, const QString& field) {
    return dataset.toLower() + u'\n' + field.toLower();
}

// compile must succeed once before run. run may be called again; each pass starts from empty sums
// and pages, while the barcode cache is kept.
class Layout {
public:
    Layout(const ReportTemplate& report, const ReportData& data) : report_(report), data_(data) {}

    // Stops at the first problem and fills `error`. Bands keep the template's order, which
    // runMaster relies on to pair master, detail and group bands.
    bool compile(const QString& file, TemplateError& error) {
        for (const ReportBand& band : report_.bands) {
            CompiledBand c{&band, {}, {}, nullptr, {}, -1, -1};
            auto fail = [&](int line, const QString& reason, const QString& item) {
                error = TemplateError{file, line, item, reason};
                return false;
            };
            if (!band.dataset.isEmpty()) {
                c.data = data_.dataset(band.dataset);
                if (!c.data)
                    return fail(band.line, QStringLiteral("未知的数据集"), band.dataset);
            }
            if (band.kind == ReportBand::Kind::DetailData) {
                const ReportDataset* master = data_.dataset(band.master);
                if (!master)
                    return fail(band.line, QStringLiteral("未知的数据集"), band.master);
                // The link reads "detailField = masterField": "OrderId = Id" looks up OrderId in
                // this band's dataset and Id in the master's. Without '=' the master name is
                // empty.
                const QStringList pair = band.link.split(u'=');
                c.detailField = c.data->field(pair.value(0).trimmed());
                c.masterField = master->field(pair.value(1).trimmed());
                if (c.detailField < 0 || c.masterField < 0)
                    return fail(band.line, QStringLiteral("未知的字段"), band.link);
                // Detail rows are indexed once by the text of their link field; each key lists row
                // indices in dataset order.
                for (int r = 0; r < int(c.data->rows.size()); ++r)
                    c.byKey[c.data->rows[size_t(r)][c.detailField].toString()].push_back(r);
            }
            QString bad;
            if (!band.condition.isEmpty() && !parseText(band.condition, c.condition, bad))
                return fail(band.line, QStringLiteral("表达式不正确"), bad);
            // This also runs for an empty condition, where there is nothing to check.
            if (!checkSegments(c.condition, bad))
                return fail(band.line, QStringLiteral("未知的数据集或字段"), bad);
            for (const ReportItem& item : band.items) {
                CompiledItem ci{&item, {}};
                // Only text and barcode items carry expressions; items of other kinds keep an
                // empty segment list.
                if (item.kind == ReportItem::Kind::Text || item.kind == ReportItem::Kind::Barcode) {
                    if (!parseText(item.text, ci.segments, bad))
                        return fail(item.line, QStringLiteral("表达式不正确"), bad);
                    if (!checkSegments(ci.segments, bad))
                        return fail(item.line, QStringLiteral("未知的数据集或字段"), bad);
                }
                c.items.push_back(std::move(ci));
            }
            bands_.push_back(std::move(c));
        }
        return true;
    }

    PreparedReport run(int totalPages) {
        totalPages_ = totalPages;
        out_ = PreparedReport{};
        out_.name = report_.name;
        out_.page = report_.page;
        report.clear();
        page.clear();
        group.clear();
        current_.clear();
        refused_.clear();
        const ReportPage& p = report_.page;
        // Landscape swaps the page's sides, so the page's height is the template's width.
        const double height = p.landscape ? p.width : p.height;
        const double footer = bandHeightOf(ReportBand::Kind::PageFooter);
        // This is the room for bands above the page footer: a 297 mm page with 10 mm margins and
        // an 8 mm footer leaves 269 mm.
        avail_ = height - p.top - p.bottom - footer;
        startPage(true);

        // Master bands run in template order, each over all its rows; the other bands are placed
        // around them.
        for (size_t i = 0; i < bands_.size(); ++i) {
            const CompiledBand& band = bands_[i];
            if (band.band->kind == ReportBand::Kind::MasterData)
                runMaster(i);
        }
        // The last group's footer goes before the summary.
        closeGroup();
        if (const CompiledBand* summary = find(ReportBand::Kind::ReportSummary))
            place(*summary, Scope::Report);
        finishPage();
        out_.refusedCodes = refused_;
        return out_;
    }

private:
    enum class Scope { Report, Page, Group, Row };

    bool checkSegments(const std::vector<Segment>& segments, QString& bad) const {
        for (const Segment& s : segments) {
            if (s.kind != Segment::Kind::Field && s.kind != Segment::Kind::Sum && s.kind != Segment::Kind::Count)
                continue;
            const ReportDataset* d = data_.dataset(s.dataset);
            if (!d || (s.kind != Segment::Kind::Count && d->field(s.field) < 0)) {
                // The bad part is written back as it stands in the template: dataset, or
                // dataset."field".
                bad = s.dataset + (s.field.isEmpty() ? QString() : QStringLiteral(".\"") + s.field + u'"');
                return false;
            }
        }
        return true;
    }

    // Returns the first band of that kind, so a template with two page headers uses only the
    // first.
    const CompiledBand* find(ReportBand::Kind kind) const {
        for (const CompiledBand& b : bands_)
            if (b.band->kind == kind)
                return &b;
        return nullptr;
    }
    double bandHeightOf(ReportBand::Kind kind) const {
        const CompiledBand* b = find(kind);
        return b ? b->band->height : 0;
    }

    // The group header and footer that belong to the master band at `index`: the nearest ones
    // before and after it.
    void runMaster(size_t index) {
        const CompiledBand& master = bands_[index];
        groupHeader_ = nullptr;
        groupFooter_ = nullptr;
        // Counts down from index - 1 to 0 without the unsigned index wrapping.
        for (size_t j = index; j-- > 0;) {
            const auto kind = bands_[j].band->kind;
            // A group header belongs to a master band only when no other master band stands
            // between them.
            if (kind == ReportBand::Kind::MasterData)
                break;
            if (kind == ReportBand::Kind::GroupHeader) {
                groupHeader_ = &bands_[j];
                break;
            }
        }
        std::vector<const CompiledBand*> details;
        for (size_t j = index + 1; j < bands_.size(); ++j) {
            const auto kind = bands_[j].band->kind;
            // Details and the footer are looked for only up to the next master band or group
            // header.
            if (kind == ReportBand::Kind::MasterData || kind == ReportBand::Kind::GroupHeader)
                break;
            // Only detail bands linked to this master's dataset run under it.
            if (kind == ReportBand::Kind::DetailData &&
                bands_[j].band->master.compare(master.band->dataset, Qt::CaseInsensitive) == 0)
                details.push_back(&bands_[j]);
            if (kind == ReportBand::Kind::GroupFooter && !groupFooter_)
                groupFooter_ = &bands_[j];
        }
        // current_ is keyed by the lower-case dataset name, as fieldValue and [#row] read it.
        const QString name = master.data->name.toLower();
        inGroup_ = false;
        column_ = 0;
        QString groupValue;
        for (int r = 0; r < int(master.data->rows.size()); ++r) {
            current_[name] = r;
            if (groupHeader_) {
                // The header's condition, evaluated on the new row, is the group's value:
                // [Sales."Day"] starts a new group each time the day changes between consecutive
                // rows.
                const QString value = text(*groupHeader_, groupHeader_->condition, {});
                if (!inGroup_ || value != groupValue) {
                    // The previous group's footer is placed with its own sums before those sums
                    // are cleared for the new group.
                    closeGroup();
                    group.clear();
                    groupValue = value;
                    place(*groupHeader_, Scope::Group);
                    // Only now: a page broken before this header must not repeat it.
                    inGroup_ = true;
                }
            }
            // Counting before placing lets the row's own band see sums that include that row.
            count(*master.data, r);
            place(master, Scope::Row);
            for (const CompiledBand* detail : details) {
                // A master row with no matching detail rows places no detail bands.
                const QString key = master.data->rows[size_t(r)][detail->masterField].toString();
                const QString detailName = detail->data->name.toLower();
                const auto it = detail->byKey.constFind(key);
                if (it == detail->byKey.constEnd())
                    continue;
                for (int d : *it) {
                    current_[detailName] = d;
                    count(*detail->data, d);
                    place(*detail, Scope::Row);
                }
            }
        }
        // A row of columns left unfinished still takes its height before the next band.
        if (column_ > 0) {
            y_ += columnHeight_;
            column_ = 0;
        }
    }

    void closeGroup() {
        if (inGroup_ && groupFooter_)
            place(*groupFooter_, Scope::Group);
        inGroup_ = false;
    }

    // Each data row placed adds to the report, page and group scopes at once; fields whose values
    // do not convert to a number add nothing.
    void count(const ReportDataset& data, int row) {
        const QString name = data.name.toLower();
        for (Sums* s : {&report, &page, &group}) {
            s->counts[name] += 1;
            for (int f = 0; f < data.fields.size(); ++f) {
                bool ok = false;
                const double v = data.rows[size_t(row)][f].toDouble(&ok);
                if (ok)
                    s->values[name + u'\n' + data.fields[f].toLower()] += v;
            }
        }
    }

    QVariant fieldValue(const QString& dataset, const QString& field) const {
        const ReportDataset* d = data_.dataset(dataset);
        if (!d)
            return {};
        const int f = d->field(field);
        // A dataset with no current row yet reads its first row. An empty dataset or an unknown
        // field gives an invalid value.
        const int row = current_.value(dataset.toLower(), 0);
        if (f < 0 || row >= int(d->rows.size()))
            return {};
        return d->rows[size_t(row)][f];
    }

    QString text(const CompiledBand& band, const std::vector<Segment>& segments, const QString& format) const {
        QString out;
        for (const Segment& s : segments) {
            switch (s.kind) {
            case Segment::Kind::Literal:
                out += s.text;
                break;
            case Segment::Kind::Variable: {
                // The variable callback gets a reader of the current rows so that variables can
                // depend on them; without a callback every variable is an invalid value.
                const QVariant v = data_.variables
                                       ? data_.variables(s.text, [this](const QString& d,
                                                                        const QString& f) { return fieldValue(d, f); })
                                       : QVariant();
                // String values skip the format, so text such as "001" prints as it is; other
                // values take the item's format.
                out += formatReportValue(v, v.typeId() == QMetaType::QString ? QString() : format);
                break;
            }
            case Segment::Kind::Field: {
                const QVariant v = fieldValue(s.dataset, s.field);
                out += formatReportValue(v, v.typeId() == QMetaType::QString ? QString() : format);
                break;
            }
            case Segment::Kind::Sum:
                out += formatReportValue(sumFor(band, s), format);
                break;
            case Segment::Kind::Count:
                out += QString::number(countFor(band, s));
                break;
            case Segment::Kind::Page:
                // The page being filled is numbered as the pages finished plus one.
                out += QString::number(out_.pages.size() + 1);
                break;
            case Segment::Kind::Pages:
                // This is 0 in a counting pass and the real count in the second pass.
                out += QString::number(totalPages_);
                break;
            case Segment::Kind::Row: {
                const QString name = band.data ? band.data->name.toLower() : QString();
                // The one-based row of the band's own dataset; it is 1 when the band has no
                // dataset.
                out += QString::number(current_.value(name, 0) + 1);
                break;
            }
            case Segment::Kind::Date:
                out += QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
                break;
            }
        }
        return out;
    }

    // Page bands read the page's sums and group bands the group's. Every other band, including
    // data and summary bands, reads the report's sums so far.
    const Sums& scopeOf(const CompiledBand& band) const {
        switch (band.band->kind) {
        case ReportBand::Kind::PageFooter:
        case ReportBand::Kind::PageHeader:
            return page;
        case ReportBand::Kind::GroupFooter:
        case ReportBand::Kind::GroupHeader:
            return group;
        default:
            return report;
        }
    }

    // A data band's sum of its own details covers the details of its row.
    const std::vector<int>* linkedRows(const CompiledBand& band, const Segment& s, const ReportDataset*& detail) const {
        // Only master data bands sum a linked detail dataset row by row; every other case falls
        // back to the scope's sums.
        if (band.band->kind != ReportBand::Kind::MasterData)
            return nullptr;
        for (const CompiledBand& b : bands_) {
            if (b.band->kind == ReportBand::Kind::DetailData &&
                b.data->name.compare(s.dataset, Qt::CaseInsensitive) == 0 &&
                b.band->master.compare(band.band->dataset, Qt::CaseInsensitive) == 0) {
                // For example, in an Orders band, SUM(Items."Amount") covers only the items whose
                // link matches the current order.
                const int row = current_.value(band.data->name.toLower(), 0);
                const auto it = b.byKey.constFind(band.data->rows[size_t(row)][b.masterField].toString());
                detail = b.data;
                static const std::vector<int> none;
                // A master row without details gives an empty list, so its sum and count are 0
                // rather than the report's totals.
                return it == b.byKey.constEnd() ? &none : &*it;
            }
        }
        return nullptr;
    }

    double sumFor(const CompiledBand& band, const Segment& s) const {
        const ReportDataset* detail = nullptr;
        if (const std::vector<int>* rows = linkedRows(band, s, detail)) {
            const int f = detail->field(s.field);
            double total = 0;
            // Values that are not numbers add 0.
            for (int r : *rows)
                total += detail->rows[size_t(r)][f].toDouble();
            return total;
        }
        // Gives 0 when nothing of that field has been counted in the scope.
        return scopeOf(band).values.value(sumKey(s.dataset, s.field), 0);
    }

    int countFor(const CompiledBand& band, const Segment& s) const {
        const ReportDataset* detail = nullptr;
        if (const std::vector<int>* rows = linkedRows(band, s, detail))
            return int(rows->size());
        return scopeOf(band).counts.value(s.dataset.toLower(), 0);
    }

    // The bars of a barcode item; none when its value is refused or the bars do not fit its box
    // at a label printer's resolution, the coarsest it may print on. Each value is encoded once.
    std::shared_ptr<const Bars> barsOf(const ReportItem& item) {
        // The width is part of the key because whether the bars fit depends on it.
        const QString key = item.barcodeType + u'|' + QString::number(item.rect.width()) + u'|' + item.text;
        const auto known = encoded_.constFind(key);
        if (known != encoded_.cend())
            return *known;
        std::shared_ptr<const Bars> bars;
        // The box width in mm becomes dots at 203 dpi: 40 mm is about 319.7 dots. At least one dot
        // per module is needed.
        if (std::optional<Bars> encoded = encodeBars(item.barcodeType, item.text);
            encoded && moduleDots(*encoded, item.rect.width() / 25.4 * kLabelPrinterDpi) >= 1)
            bars = std::make_shared<const Bars>(std::move(*encoded));
        // A refusal is cached too, as a null pointer, so each value is tried only once across both
        // passes.
        encoded_.insert(key, bars);
        return bars;
    }

    // The band's items with their texts, and the height it takes (stretched to wrapped text).
    double fill(const CompiledBand& band, std::vector<PlacedItem>& items) {
        // Items are worked out again at each placement because their texts depend on the current
        // row, the page and the sums.
        double height = band.band->height;
        for (const CompiledItem& ci : band.items) {
            PlacedItem placed{*ci.item, {}, {}};
            ReportItem& item = placed.item;
            if (item.kind == ReportItem::Kind::Text || item.kind == ReportItem::Kind::Barcode)
                item.text = text(band, ci.segments, item.format);
            if (item.kind == ReportItem::Kind::Picture) {
                placed.picture = data_.pictures.value(item.name);
                if (placed.picture.isNull())
                    continue;
            }
            if (item.kind == ReportItem::Kind::Barcode) {
                placed.bars = barsOf(item);
                // Each refused value is listed once, however often it is placed.
                if (!placed.bars && !refused_.contains(item.text))
                    refused_.append(item.text);
            }
            // Only stretchable bands grow, and only for wrapping text items. The band becomes as
            // tall as the bottom of the lowest grown item, never shorter than its template height.
            if (band.band->stretch && item.kind == ReportItem::Kind::Text && item.wrap) {
                const double needed = textHeightMm(item, item.text);
                if (needed > item.rect.height()) {
                    item.rect.setHeight(needed);
                    height = std::max(height, item.rect.bottom());
                }
            }
            items.push_back(std::move(placed));
        }
        return height;
    }

    void place(const CompiledBand& band, Scope) {
        std::vector<PlacedItem> items;
        double height = fill(band, items);
        const bool columns = band.band->columns > 1;
        // In a multi-column band only the first column of a row can break the page; the later
        // columns share its line.
        if (!columns || column_ == 0) {
            // A band that does not fit moves to a new page, except on a page that has just begun,
            // so a band taller than the page is placed anyway instead of starting page after page.
            // The 1e-9 absorbs rounding in the summed heights.
            if (y_ + height > avail_ + 1e-9 && !fresh_) {
                newPage();
                items.clear();
                height = fill(band, items); // page numbers and page sums of the new page
            }
        }
        const ReportPage& p = report_.page;
        // Columns step right by width plus gap: with width 60 and gap 5, the third column starts
        // 130 mm right of the left margin.
        const double x = p.left + (columns ? column_ * (band.band->columnWidth + band.band->columnGap) : 0);
        for (PlacedItem& placed : items) {
            // Item rects are relative to the band; this moves them to page coordinates below the
            // top margin.
            placed.item.rect.translate(x, p.top + y_);
            pageItems_.push_back(std::move(placed));
        }
        fresh_ = false;
        if (columns) {
            // The row's height is the height of its last column placed, and runMaster uses it when
            // it ends inside a row.
            columnHeight_ = height;
            if (++column_ >= band.band->columns) {
                column_ = 0;
                y_ += height;
            }
        } else {
            y_ += height;
        }
    }

    // Headers follow in a fixed order: the title (first page only), the page header, the column
    // header, then the open group's header on later pages.
    void startPage(bool first) {
        y_ = 0;
        pageItems_.clear();
        if (first) {
            if (const CompiledBand* title = find(ReportBand::Kind::ReportTitle))
                place(*title, Scope::Report);
        }
        if (const CompiledBand* header = find(ReportBand::Kind::PageHeader))
            place(*header, Scope::Page);
        if (const CompiledBand* header = find(ReportBand::Kind::ColumnHeader))
            place(*header, Scope::Page);
        if (!first && inGroup_ && groupHeader_)
            place(*groupHeader_, Scope::Group);
        // This is set after the headers, so the first band placed after them never breaks the page
        // again.
        fresh_ = true;
    }

    void finishPage() {
        if (const CompiledBand* footer = find(ReportBand::Kind::PageFooter)) {
            // The footer goes at avail_, the room that run kept free for it, however full the page
            // is; fresh_ keeps place from breaking the page for it.
            y_ = avail_;
            fresh_ = true;
            place(*footer, Scope::Page);
        }
        out_.pages.push_back(PreparedPage{std::move(pageItems_)});
        pageItems_.clear();
        // Page sums restart only after the footer has printed them.
        page.clear();
    }

    void newPage() {
        // Headers and the footer are placed from column 0; the column is put back afterwards.
        const int column = column_;
        column_ = 0;
        finishPage();
        startPage(false);
        column_ = column;
    }

    const ReportTemplate& report_;
    const ReportData& data_;
    std::vector<CompiledBand> bands_;
    Sums report, page, group;
    // The current row of each dataset being walked, by lower-case name.
    QHash<QString, int> current_;
    PreparedReport out_;
    std::vector<PlacedItem> pageItems_;
    QStringList refused_;
    // Bars by type, width and value, kept across passes.
    QHash<QString, std::shared_ptr<const Bars>> encoded_;
    const CompiledBand* groupHeader_ = nullptr;
    const CompiledBand* groupFooter_ = nullptr;
    bool inGroup_ = false;
    // True while the page holds only its headers, so that the next band may not break it.
    bool fresh_ = false;
    // The distance in mm from the top margin to where the next band goes.
    double y_ = 0;
    double avail_ = 0;
    int column_ = 0;
    double columnHeight_ = 0;
    int totalPages_ = 0;
};

} // namespace

std::optional<PreparedReport> prepareReport(const ReportTemplate& report, const ReportData& data, const QString& file,
                                            TemplateError& error) {
    // The Layout is compiled once and then run once or twice.
    Layout layout(report, data);
    if (!layout.compile(file, error))
        return std::nullopt;
    // [#pages] needs the count: a first pass counts, the second writes. Without it one pass does.
    bool counts = false;
    for (const ReportBand& band : report.bands)
        for (const ReportItem& item : band.items)
            counts = counts || item.text.contains(QStringLiteral("#pages"), Qt::CaseInsensitive);
    if (!counts)
        return layout.run(0);
    // The first pass prints [#pages] as 0; the second pass, run with the real count, is the one
    // returned.
    const int pages = int(layout.run(0).pages.size());
    return layout.run(pages);
}

} // namespace shop::report
