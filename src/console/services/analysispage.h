// The page "业绩分析" of the value-added services window: eight tabs of analyses, each run on a
// thread with its own connection when its tab is shown or a toggle is pressed, its chart and
// figures grid filled when the result comes back.
#pragma once

#include "console/services/interruptiblework.h"
#include "console/stats/salesanalysis.h"

#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace shop::console {

class ChartPanel;
class DataGrid;
class Dataset;

class AnalysisPage : public QWidget {
    Q_OBJECT
public:
    // `connection`: the window's connection (its file is opened again by each analysis' thread;
    // the figures grids read their rows back through it without touching a table).
    explicit AnalysisPage(db::Connection& connection, QWidget* parent = nullptr);
    ~AnalysisPage() override;

    enum Tab { Quantity, Hours, SameMonth, Days, Weeks, Months, SlowSellers, Profit, TabCount };

    // Selects the first tab and runs its default analysis.
    void showFirstTab();
    // True when no analysis is running.
    bool idle() const { return work_.pending() == 0; }
    // Stops the analyses that run (their statements interrupted); nothing of them is shown.
    void stop();

    QPushButton* backBtn; // <<返回
    QTabWidget* PageControl2;
    QDateEdit* fromDate;                            // 从
    QDateEdit* toDate;                              // 至
    std::array<QLineEdit*, TabCount> barcodeEdit{}; // 商品条码： (同比, 日, 周, 月环比)
    QPushButton* analyseBtn;                        // 分析 (同比)
    std::array<QButtonGroup*, TabCount> toggles{};
    std::array<ChartPanel*, TabCount> panels{};
    DataGrid* slowGrid = nullptr;
    QPushButton* slowExportBtn = nullptr;

signals:
    // A result was shown (tests wait for it).
    void analysisShown(int tab);

private:
    struct Outcome {
        ChartData chart;
        QList<SlowSeller> slow;
        bool notFound = false;
        QString error;
    };
    using Work = std::function<Outcome(db::Connection&, const QDate& today)>;

    void runDefault(int tab);
    void runTab(int tab);
    void run(int tab, Work work);
    void showOutcome(int tab, const Outcome& outcome);
    void showSlowSellers(const QList<SlowSeller>& rows);
    QWidget* buildTab(int tab);

    db::Connection& connection_;
    InterruptibleWork work_;
    std::array<int, TabCount> generation_{};
    std::unique_ptr<Dataset> slowRows_;
};

} // namespace shop::console
