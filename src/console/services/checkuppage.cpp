/*
 * Builds the check-up page: six foldable panels laid out from a static table, each line a label
 * keyed by its CheckupText, some lines with a "查看" button and a hidden list grid beneath. start()
 * runs every check-up step on the worker's thread, which queues each step's fill back to the page.
 * stepArrived stores fills by step index, and showNextStep and pauseEnded apply them strictly in
 * step order, one per shot of the pause timer, moving the progress bar. A generation counter,
 * raised by stop(), makes fills and errors of a stopped run be dropped; lists and the backup
 * optimisation use the same worker with callbacks of their own.
 */
#include "console/services/checkuppage.h"

#include "console/grid/datagrid.h"
#include "console/grid/dataset.h"
#include "db/backupfiles.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {

using T = CheckupText;

// Each panel: its caption, then its lines; a line with a "查看" names its list.
struct PanelLine {
    CheckupText text;
    int list; // index into CheckupList, -1 for none
};
struct PanelText {
    CheckupText caption;
    QList<PanelLine> lines;
    // Index into listGrids and listRows_: 0 goods, 1 service items, 2 members.
    int grid; // -1 for none
};

// The order here is the order on screen. The constructor adds the optimise button to index 5, and
// the list numbers 0 to 5 pair up so that gridOfList maps each pair to its panel's grid.
const PanelText kPanelTexts[CheckupPage::kPanels] = {
    {T::DaysCaption, {{T::FirstDay, -1}}, -1},
    {T::GoodsCaption, {{T::GoodsBelow10, 0}, {T::GoodsBelow100, 1}}, 0},
    {T::ServicesCaption, {{T::ServicesBelow10, 2}, {T::ServicesBelow100, 3}}, 1},
    {T::MembersCaption, {{T::MembersBelow100, 4}, {T::MembersBelow1000, 5}, {T::NewMembers, -1}}, 2},
    {T::SalesCaption, {{T::MonthlySales, -1}, {T::MonthlyProfit, -1}, {T::ProfitRate, -1}}, -1},
    {T::DatabaseCaption, {{T::DatabaseSize, -1}, {T::BackupSize, -1}}, -1},
};

// Captions are shown on the panel heads and lines on labels, so every lookup of a text goes
// through this first.
int panelOfCaption(CheckupText text) {
    for (int p = 0; p < CheckupPage::kPanels; ++p)
        if (kPanelTexts[p].caption == text)
            return p;
    return -1;
}

// The grid a list is shown in: goods, service items, members.
int gridOfList(int list) {
    // Example: lists 2 and 3 (services below 10 and 100) both give grid 1; this needs each panel's
    // two lists to be adjacent in CheckupList.
    return list / 2;
}

} // namespace

// The worker opens connection.path() again for each run, so the check-up never reads through the
// window's connection.
CheckupPage::CheckupPage(db::Connection& connection, QWidget* parent)
    : QWidget(parent), connection_(connection), work_(connection.path()) {
    backBtn = new QPushButton(QStringLiteral("<<返回"), this);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    optimizeBtn = new QPushButton(QStringLiteral("一键优化"), this);
    // Stays off until a step's fill turns it on.
    optimizeBtn->setEnabled(false);
    // Each shown step arms the timer once, and its timeout moves on to the next step.
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &CheckupPage::pauseEnded);

    auto* column = new QWidget;
    auto* panels = new QVBoxLayout(column);
    for (int p = 0; p < kPanels; ++p) {
        const PanelText& panel = kPanelTexts[p];
        auto* head = new QToolButton(column);
        head->setCheckable(true);
        head->setChecked(true);
        head->setArrowType(Qt::DownArrow);
        head->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        auto* body = new QWidget(column);
        auto* lines = new QGridLayout(body);
        lines->setContentsMargins(24, 0, 0, 6);
        int row = 0;
        for (const PanelLine& line : panel.lines) {
            auto* label = new QLabel(body);
            // Captions get no label, so their slots in labels_ stay null; textOf, resetTexts and
            // apply route captions to the heads instead.
            labels_[int(line.text)] = label;
            lines->addWidget(label, row, 0);
            if (line.list >= 0) {
                viewBtns[line.list] = new QPushButton(QStringLiteral("查看"), body);
                connect(viewBtns[line.list], &QPushButton::clicked, this, [this, list = line.list] { showList(list); });
                lines->addWidget(viewBtns[line.list], row, 1);
            }
            ++row;
        }
        // The database panel: the button gets its own row under the backup size, in the column of
        // the "查看" buttons.
        if (p == 5)
            lines->addWidget(optimizeBtn, row++, 1);
        // The "查看" buttons of every panel in one column.
        lines->setColumnMinimumWidth(0, 300);
        // The stretching empty column keeps columns 0 and 1 at the left.
        lines->setColumnStretch(2, 1);
        if (panel.grid >= 0) {
            const int g = panel.grid;
            // Each grid's Dataset, named checkuplist0 to checkuplist2, is owned by the page;
            // showList fills it later through setRows.
            listRows_[g] = std::make_unique<Dataset>(connection_, QStringLiteral("checkuplist%1").arg(g));
            // Grid 2 is the member panel; goods and service items share the barcode, name and sold
            // columns.
            const QList<GridColumn> columns =
                g == 2 ? QList<GridColumn>{GridColumn{QStringLiteral("card_id"), QStringLiteral("会员卡号"), 140},
                                           GridColumn{QStringLiteral("name"), QStringLiteral("会员姓名"), 140},
                                           GridColumn{QStringLiteral("xiaofei"), QStringLiteral("消费金额"), 110,
                                                      QStringLiteral("#0.00")}}
                       : QList<GridColumn>{GridColumn{QStringLiteral("barcode"), QStringLiteral("条码"), 140},
                                           GridColumn{QStringLiteral("name"), QStringLiteral("名称"), 240},
                                           GridColumn{QStringLiteral("sold"), QStringLiteral("销量"), 90}};
            listGrids[g] = new DataGrid(*listRows_[g], columns, body);
            listGrids[g]->setReadOnly(true);
            listGrids[g]->showRowNumbers();
            listGrids[g]->setMinimumHeight(220);
            listGrids[g]->hide();
            // Spans all three columns on the row under the panel's lines.
            lines->addWidget(listGrids[g], row, 0, 1, 3);
        }
        // Folding only hides the body; nothing is read again when it opens.
        connect(head, &QToolButton::toggled, this, [head, body](bool open) {
            body->setVisible(open);
            head->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        panelHeads[p] = head;
        panelBodies[p] = body;
        panels->addWidget(head);
        panels->addWidget(body);
    }
    panels->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);

    connect(optimizeBtn, &QPushButton::clicked, this, &CheckupPage::optimizeClick);
    auto* top = new QHBoxLayout;
    top->addWidget(backBtn);
    top->addWidget(progressBar, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll);
    // Every head and label starts with its initial text, so textOf has an answer before the first
    // start().
    resetTexts();
}

CheckupPage::~CheckupPage() {
    // The threads end (interrupted) before the grids and their rows go, the grids first.
    work_.cancel();
    // Qt would delete the child grids only after the members, listRows_ among them, are destroyed;
    // deleting them here keeps each grid from outliving its Dataset.
    for (DataGrid*& grid : listGrids) {
        delete grid;
        grid = nullptr;
    }
}

QString CheckupPage::textOf(CheckupText text) const {
    const int panel = panelOfCaption(text);
    return panel >= 0 ? panelHeads[panel]->text() : labels_[int(text)]->text();
}

void CheckupPage::resetTexts() {
    for (int t = 0; t < int(CheckupText::Count); ++t) {
        const QString initial = initialCheckupText(CheckupText(t));
        const int panel = panelOfCaption(CheckupText(t));
        if (panel >= 0)
            panelHeads[panel]->setText(initial);
        else
            labels_[t]->setText(initial);
    }
}

CheckupPlace CheckupPage::place() const {
    return {connection_.path(), db::backupFolder(), Clock::today()};
}

// stop() first raises the generation, so fills still queued from an earlier run are dropped.
void CheckupPage::start() {
    stop();
    resetTexts();
    progressBar->setValue(0);
    optimizeBtn->setEnabled(false);
    running_ = true;
    const int generation = generation_;
    // Read on the window's thread and copied into the worker.
    const CheckupPlace where = place();
    work_.run<bool>(
        [this, generation, where](db::Connection& c, const InterruptibleWork::StopFlag& stopped) {
            const auto& steps = checkupSteps();
            // The steps run back to back with no pause; pausing happens only on display. `stopped`
            // is checked between steps, while cancel also interrupts a statement in progress.
            for (int i = 0; i < int(steps.size()) && !stopped; ++i) {
                CheckupFill fill = steps[size_t(i)].run(c, where);
                // Handed to the page as each step ends; the page (which outlives this thread)
                // drops what belongs to a stopped run.
                QMetaObject::invokeMethod(
                    this, [this, generation, i, fill = std::move(fill)] { stepArrived(generation, i, fill); },
                    Qt::QueuedConnection);
            }
            // The result is not used: the end of the check-up is signalled by pauseEnded after the
            // last step.
            return true;
        },
        [](bool) {},
        [this, generation](const QString& error) {
            // An error from a stopped run is ignored.
            if (generation != generation_)
                return;
            running_ = false;
            pause_.stop();
            pausing_ = false;
            ShowError(error, this);
        });
}

// Raising the generation turns fills already queued into no-ops, and the worker drops the
// callbacks of cancelled runs.
void CheckupPage::stop() {
    ++generation_;
    work_.cancel();
    pause_.stop();
    pausing_ = false;
    running_ = false;
    nextStep_ = 0;
    arrived_.clear();
}

// pending() counts list and optimisation runs too, not only the check-up.
bool CheckupPage::idle() const {
    return !running_ && work_.pending() == 0;
}

// Once the run has ended (last step shown, error or stop), late fills are ignored.
void CheckupPage::stepArrived(int generation, int step, const CheckupFill& fill) {
    if (generation != generation_ || !running_)
        return;
    // Fills may arrive faster than they are shown. Example: while step 0's pause runs, steps 1 and
    // 2 wait here.
    arrived_[step] = fill;
    showNextStep();
}

// Applies at most one step per call: it returns during a pause, or when step nextStep_ has not
// arrived yet (stepArrived calls again when it does).
void CheckupPage::showNextStep() {
    if (pausing_)
        return;
    const auto found = arrived_.find(nextStep_);
    if (found == arrived_.end())
        return;
    apply(found->second);
    arrived_.erase(found);
    pausing_ = true;
    // With pauses off, a 0 ms timeout still goes through the event loop, so steps keep being
    // applied one at a time.
    pause_.start(pauses_ ? checkupSteps()[size_t(nextStep_)].pauseMs : 0);
}

void CheckupPage::pauseEnded() {
    pausing_ = false;
    // The progress of the step just shown; a negative value leaves the bar as it is.
    const int progress = checkupSteps()[size_t(nextStep_)].progress;
    if (progress >= 0)
        progressBar->setValue(progress);
    // Example: with 8 steps, after step 7's pause nextStep_ becomes 8, the run ends and
    // checkupDone is emitted; otherwise the next stored fill, if there is one, is shown.
    if (++nextStep_ == int(checkupSteps().size())) {
        running_ = false;
        emit checkupDone();
        return;
    }
    showNextStep();
}

void CheckupPage::apply(const CheckupFill& fill) {
    for (const auto& [text, value] : fill.texts) {
        const int panel = panelOfCaption(text);
        if (panel >= 0)
            panelHeads[panel]->setText(value);
        else
            labels_[int(text)]->setText(value);
    }
    // Only fills that carry a value change the button.
    if (fill.optimize)
        optimizeBtn->setEnabled(*fill.optimize);
}

void CheckupPage::showList(int list) {
    const int grid = gridOfList(list);
    // Both lists of a panel share one grid, so only the latest request per grid may fill it.
    // Example: list 0 then list 1 clicked quickly give generations 1 and 2; list 0's answer then
    // finds 2 and only re-enables its button.
    const int generation = ++listGeneration_[grid];
    // Disabled until its own answer or error arrives.
    viewBtns[list]->setEnabled(false);
    const auto enable = [this, list] { viewBtns[list]->setEnabled(true); };
    work_.run<CheckupRows>(
        [list](db::Connection& c, const InterruptibleWork::StopFlag&) { return checkupList(c, CheckupList(list)); },
        [this, list, grid, generation, enable](CheckupRows rows) {
            enable();
            if (generation != listGeneration_[grid])
                return;
            listRows_[grid]->setRows(rows.fields, rows.rows);
            listGrids[grid]->show();
            emit listShown(list);
        },
        [this, enable](const QString& error) {
            enable();
            ShowError(error, this);
        });
}

void CheckupPage::optimizeClick() {
    if (!AskYesNo(QStringLiteral("将删除备份文件夹中的全部备份，只保留今天的新备份。是否继续？"), this))
        return;
    optimizeBtn->setEnabled(false);
    const CheckupPlace where = place();
    // Runs the last check-up step again, on the window's connection and thread, and applies it
    // directly rather than through arrived_.
    const auto refresh = [this, where] {
        // The folder's new size, and whether it is still worth optimising.
        apply(checkupSteps().back().run(connection_, where));
        emit optimizeEnded();
    };
    work_.run<QString>(
        [where](db::Connection& c, const InterruptibleWork::StopFlag& stopped) {
            QString error;
            // The stop flag is passed so that a cancel reaches the optimisation.
            optimizeBackups(c, where.backupFolder, where.today, &error, &stopped);
            return error;
        },
        [this, refresh](const QString& error) {
            // An empty error text means success.
            if (error.isEmpty())
                ShowNotice(QStringLiteral("优化完成!"), this);
            else
                ShowError(error, this);
            refresh();
        },
        [this, refresh](const QString& error) {
            ShowError(error, this);
            refresh();
        });
}

} // namespace shop::console
