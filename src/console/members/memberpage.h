// The member page "会员浏览": the grid over the member table with its footer, the search box,
// the doors to recharge and purchase history, the record navigator, in-place editing and the
// status switch for all cards. The table is read, searched, exported and imported away from the
// window (PageReader): the page says "正在读取…" meanwhile, and an answer overtaken by a newer
// request is dropped.
#pragma once

#include "console/shell/pagereader.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class DataGrid;
class Dataset;
class TDM;

class MemberPage : public QWidget {
    Q_OBJECT
public:
    // What the page asks of the main window.
    struct Hooks {
        std::function<bool()> checkFullRights;
        std::function<void()> notProvided;
        QString loginUser;
    };
    MemberPage(TDM& dm, Hooks hooks, QWidget* parent = nullptr);

    DataGrid* memberGrid;
    QLineEdit* memqryEdit;
    QPushButton* searchBtn;
    QPushButton* refreshBtn;
    QPushButton* rechargeBtn;
    QPushButton* historyBtn;
    QPushButton* cloudBtn;
    QPushButton* importBtn;
    QPushButton* exportBtn;
    QPushButton* firstBtn;
    QPushButton* lastBtn;
    QPushButton* deleteBtn;
    QPushButton* saveBtn;
    QLabel* readingLabel; // "正在读取…" while the rows are read
    QAction* editModeAction;
    QAction* rechargeAction;

    void searchBtnClick();
    void refreshBtnClick();
    // The recharge window, empty or on a card already looked up.
    void openRecharge(const QString& cardId);
    void historyBtnClick();
    // "会员同步到云端": every member to the shop's cloud account (console/members/uploadmembers.cpp).
    void upMemberBtnClick();
    void deleteBtnClick();
    // The member list from a CSV file (all or nothing; refused lines are listed) and out to one.
    void importBtnClick();
    void exportBtnClick();
    void saveBtnClick();
    void setEditMode(bool on);
    // The edit window for a card; the grid is re-read after it saved.
    void openEdit(const QString& cardId);
    // Re-reads the member table, keeping the current card; the search filter is removed.
    void reread();
    // Reads the rows again after a window changed them; the search stays.
    void refreshRows();

    // The rows are being read (the grid shows the last ones read, or none yet).
    bool isReading() const { return rowsRequest_ != rowsShown_; }
    // Reads, searches, imports and exports still running (tests wait for them).
    int pendingWork() const { return reader_.pending(); }

private:
    // Starts reading the rows; the answer of the latest request is shown.
    void readRows();
    void showReading(bool reading);
    void statusTitleClicked(int column);
    QString currentCard() const;

    TDM& dm_;
    Dataset& members_;
    Hooks hooks_;
    PageReader reader_;
    int rowsRequest_ = 0;
    int rowsShown_ = 0;
    int searchRequest_ = 0;
};

} // namespace shop::console
