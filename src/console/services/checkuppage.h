// The page "店铺体检" of the value-added services window: a progress bar and six panels that fold
// away, filled by the shop check-up each time it is started. The check-up's statements run one
// after the other on a thread with a connection of their own; the page shows each step's texts
// as they come, pausing between steps so that the owner sees it advance. Three panels list what
// their counts counted ("查看"), read the same way.
#pragma once

#include "console/services/interruptiblework.h"
#include "console/services/shopcheckup.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace shop::console {

class DataGrid;
class Dataset;

class CheckupPage : public QWidget {
    Q_OBJECT
public:
    // `connection`: the window's connection (its file is opened again by the check-up's thread;
    // the list grids hold rows read there).
    explicit CheckupPage(db::Connection& connection, QWidget* parent = nullptr);
    ~CheckupPage() override;

    static constexpr int kPanels = 6;

    // Runs the check-up from the top, the texts back to their initial ones; a run in progress
    // is stopped first.
    void start();
    // Stops whatever runs (the check-up, a list, the optimisation); nothing of it is shown.
    void stop();
    // True when nothing runs or waits to be shown.
    bool idle() const;
    // Pauses between the steps as long as each step says (on, the default) or none (tests).
    void setPauses(bool on) { pauses_ = on; }

    // The text shown for `text` (a panel's caption or one of its lines).
    QString textOf(CheckupText text) const;

    QPushButton* backBtn; // <<返回
    QProgressBar* progressBar;
    std::array<QToolButton*, kPanels> panelHeads{}; // the captions; a click folds the panel
    std::array<QWidget*, kPanels> panelBodies{};
    // "查看", in the order of CheckupList.
    std::array<QPushButton*, 6> viewBtns{};
    // The lists of the goods, the service-item and the member panel, hidden until "查看".
    std::array<DataGrid*, 3> listGrids{};
    QPushButton* optimizeBtn; // 一键优化

signals:
    // The last step was shown.
    void checkupDone();
    // A "查看" list was filled.
    void listShown(int list);
    // "一键优化" ended (done or failed; its message was shown).
    void optimizeEnded();

private:
    void resetTexts();
    void stepArrived(int generation, int step, const CheckupFill& fill);
    void showNextStep();
    void pauseEnded();
    void apply(const CheckupFill& fill);
    void showList(int list);
    void optimizeClick();
    CheckupPlace place() const;

    db::Connection& connection_;
    InterruptibleWork work_;
    QTimer pause_;
    bool pauses_ = true;
    int generation_ = 0;
    bool running_ = false;
    bool pausing_ = false;
    int nextStep_ = 0;
    std::map<int, CheckupFill> arrived_;
    std::array<int, 3> listGeneration_{};
    std::array<std::unique_ptr<Dataset>, 3> listRows_;
    std::array<QLabel*, int(CheckupText::Count)> labels_{};
};

} // namespace shop::console
