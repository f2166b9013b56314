/*
 * Shows one ChartData as a bar or line chart plus a read-only grid of the same figures, and saves
 * the chart as PNG or PDF. Each show() rebuilds the chart from nothing, removing and deleting all
 * series and axes, and then fillGrid() replaces the grid with a new one over a statement built
 * from the labels and series values. data_ keeps the last data shown; export and save take their
 * titles from it, and clear() shows empty data under the same titles.
 */
#include "console/services/chartpanel.h"

#include "console/grid/datagrid.h"
#include "console/grid/dataset.h"
#include "console/services/figuresgrid.h"
#include "db/messages.h"
#include "platform/uiseam.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace shop::console {

namespace {

// A font that has the Chinese glyphs, for the axes and the legend.
QFont cjkFont(int pointSize) {
    QFont font(QStringLiteral("Noto Sans CJK SC"), pointSize);
    // The style hint lets the font fall back to a sans-serif face when the named family is
    // missing.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Widest line of a bar's label, in pixels: a little narrower than the bar's slot on a small
// window, so that the labels of neighbouring bars never touch.
constexpr int kLabelLineWidth = 52;

// A name on lines no wider than kLabelLineWidth, as the axis' rich text.
QString wrappedLabel(const QString& name, const QFontMetrics& metrics) {
    // Starts with one empty line, so last() is always valid.
    QStringList lines{QString()};
    for (const QChar c : name) {
        // Never between the two halves of a character outside the basic plane.
        if (!lines.last().isEmpty() && !lines.last().back().isHighSurrogate() &&
            metrics.horizontalAdvance(lines.last() + c) > kLabelLineWidth)
            lines.append(QString());
        lines.last() += c;
    }
    // Escaping comes after splitting, so widths are measured on plain text and an entity such as
    // &amp; is never split.
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

} // namespace

ChartPanel::ChartPanel(db::Connection& connection, Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), chart_(new QChart), view_(new QChartView(chart_, this)),
      figures_(std::make_unique<Dataset>(connection, QStringLiteral("figures"))) {
    chart_->setTitleFont(cjkFont(11));
    chart_->legend()->setFont(cjkFont(9));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumHeight(220);

    noteLbl = new QLabel(this);
    noteLbl->hide();
    exportBtn = new QPushButton(QStringLiteral("导出表格"), this);
    saveBtn = new QPushButton(QStringLiteral("保存图表"), this);
    // Reads grid_ at click time, because fillGrid replaces the grid on every show.
    connect(exportBtn, &QPushButton::clicked, this, [this] { grid_->exportWithDialog(data_.title); });
    connect(saveBtn, &QPushButton::clicked, this, &ChartPanel::saveChartWithDialog);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(noteLbl);
    buttons->addStretch();
    buttons->addWidget(exportBtn);
    buttons->addWidget(saveBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_, 3);
    layout->addLayout(buttons);
    // With empty data the grid starts with only the 项目 column.
    fillGrid();
}

ChartPanel::~ChartPanel() = default;

void ChartPanel::clear() {
    // The titles are kept so that the empty chart keeps its heading.
    ChartData empty;
    empty.title = data_.title;
    empty.valueTitle = data_.valueTitle;
    show(empty);
}

void ChartPanel::show(const ChartData& data) {
    // Stored first; fillGrid and the save and export buttons read data_.
    data_ = data;
    chart_->removeAllSeries();
    // Removed axes come back to us.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    chart_->setTitle(data.title);
    // The note text is always set, but it is visible only when noSales is set.
    noteLbl->setText(QString::fromUtf16(kNoSalesNote));
    noteLbl->setVisible(data.noSales);

    auto* labels = new QBarCategoryAxis;
    labels->setLabelsFont(cjkFont(9));
    // The axis draws its labels as rich text: long names are wrapped onto lines of their own;
    // many bars are turned; neither is cut short.
    const bool wrap = data.labels.size() <= 12;
    const QFontMetrics metrics(labels->labelsFont());
    int widest = 0;
    QStringList shown;
    for (const QString& label : data.labels) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
        shown.append(wrap ? wrappedLabel(label, metrics) : label.toHtmlEscaped());
    }
    labels->append(shown);
    // Many bars, or short labels that side by side would still crowd the axis ("十一月份"), turn.
    if (!wrap || (widest <= kLabelLineWidth && widest * std::max<qsizetype>(data.labels.size(), 1) > 480))
        labels->setLabelsAngle(-60);
    // The axis takes the room its labels need instead of shortening them to "…".
    labels->setTruncateLabels(false);
    auto* values = new QValueAxis;
    values->setTitleText(data.valueTitle);
    values->setTitleFont(cjkFont(9));
    values->setLabelsFont(cjkFont(9));
    values->setTruncateLabels(false);
    // Starting both at 0 keeps zero inside the range; values 5 to 40 give 0 to 40.
    double smallest = 0;
    double largest = 0;
    for (const ChartSeries& series : data.series)
        for (double v : series.values) {
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
    const AxisTicks ticks = wholeNumberTicks(smallest, largest);
    values->setRange(ticks.low, ticks.high);
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    // Ticks are anchored at 0, stepped as wholeNumberTicks says, and labelled without decimals.
    values->setTickInterval(ticks.step);
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(labels, Qt::AlignBottom);
    chart_->addAxis(values, Qt::AlignLeft);

    if (kind_ == Kind::Line) {
        for (const ChartSeries& s : data.series) {
            auto* line = new QLineSeries;
            line->setName(s.name);
            for (int i = 0; i < s.values.size(); ++i)
                line->append(i, s.values[i]);
            chart_->addSeries(line);
            line->attachAxis(values);
            // A line over category positions: the bottom axis stands for 0 … n-1.
            auto* positions = new QValueAxis;
            // The range runs from 0 to n-1, and is at least 1 so that an empty or one-point series
            // still spans; 24 values give 0 to 23.
            positions->setRange(0, std::max<qsizetype>(s.values.size() - 1, 1));
            positions->setTickType(QValueAxis::TicksDynamic);
            positions->setTickInterval(1);
            positions->setLabelFormat(QStringLiteral("%.0f"));
            // Hidden, so the category names stay the visible bottom axis.
            positions->setVisible(false);
            chart_->addAxis(positions, Qt::AlignBottom);
            line->attachAxis(positions);
        }
    } else {
        auto* bars = new QBarSeries;
        for (const ChartSeries& s : data.series) {
            auto* set = new QBarSet(s.name);
            for (double v : s.values)
                set->append(v);
            bars->append(set);
        }
        chart_->addSeries(bars);
        bars->attachAxis(labels);
        bars->attachAxis(values);
    }
    // A legend is shown for more than one series, and always for a line chart.
    chart_->legend()->setVisible(data.series.size() > 1 || kind_ == Kind::Line);
    fillGrid();
}

void ChartPanel::fillGrid() {
    QStringList fields{QStringLiteral("label")};
    QList<GridColumn> columns{GridColumn{QStringLiteral("label"), QStringLiteral("项目"), 120}};
    for (int s = 0; s < data_.series.size(); ++s) {
        // Series columns are named v1, v2, … and headed by the series name.
        fields.append(QStringLiteral("v%1").arg(s + 1));
        columns.append(GridColumn{fields.last(), data_.series[s].name, 110});
    }
    QList<QVariantList> rows;
    for (int i = 0; i < data_.labels.size(); ++i) {
        QVariantList row{data_.labels[i]};
        for (const ChartSeries& s : data_.series)
            row.append(s.values.value(i));
        rows.append(row);
    }
    const FiguresStatement statement = figuresStatement(fields, rows);
    // The old grid is deleted before its dataset is closed and reopened over the new statement.
    delete grid_;
    figures_->close();
    figures_->setQuery(statement.sql, statement.params);
    figures_->open();
    grid_ = new DataGrid(*figures_, columns, this);
    grid_->setReadOnly(true);
    grid_->setMinimumHeight(90);
    // Index 1 puts the grid between the chart (0) and the button row, with stretch 1 against the
    // chart's 3.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, grid_, 1);
}

QString ChartPanel::saveChart(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    // The extension is matched without case, so ".PDF" counts; any other name is written as PNG.
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter pdf(&file);
        pdf.setTitle(data_.title);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&pdf);
        view_->render(&painter);
        painter.end();
    } else {
        // Twice the view's size gives a sharper picture; the white fill comes first because a new
        // image's pixels are not set.
        QImage image(view_->size() * 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view_->render(&painter);
        painter.end();
        if (!image.save(&file, "PNG")) {
            // Drops the temporary file, so nothing is committed.
            file.cancelWriting();
            return QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(path));
        }
    }
    if (!file.commit())
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    // An empty string means the file was written.
    return {};
}

void ChartPanel::saveChartWithDialog() {
    // The suggested name is the chart title plus ".png", in the home folder.
    const QString path = ui::seam().saveFileName(this, QStringLiteral("保存图表"),
                                                 QDir::home().filePath(data_.title + QStringLiteral(".png")),
                                                 QStringLiteral("PNG 图片 (*.png);;PDF 文件 (*.pdf)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    const QString error = saveChart(path);
    if (error.isEmpty())
        ShowNotice(QStringLiteral("图表已保存。"), this);
    else
        ShowError(error, this);
}

} // namespace shop::console
