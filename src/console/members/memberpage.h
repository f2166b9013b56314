// The member page "会员浏览": the grid over the member table with its footer, the search box,
// the doors to recharge and purchase history, the record navigator, in-place editing and the
// status switch for all cards.
#pragma once

#include <QWidget>

#include <functional>

class QAction;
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

private:
    void statusTitleClicked(int column);
    QString currentCard() const;

    TDM& dm_;
    Dataset& members_;
    Hooks hooks_;
};

} // namespace shop::console
