/*
 * Builds the member page: a read-only grid over the shared member table, a toolbar, and handlers
 * that open the recharge, history and edit dialogs. Reads, searches, imports and exports go
 * through reader_ on its own connection and answer in callbacks; request counters drop answers
 * that a later request has made stale. A search is a filter over rows already read: the worker
 * returns matching row ids and the dataset hides every other row. reread clears that filter, while
 * refreshRows keeps it. Deletes, saves and the status switch go through the dataset or dm_'s
 * connection on the window's side.
 */
#include "console/members/memberpage.h"

#include "console/grid/datagrid.h"
#include "console/members/memberedit.h"
#include "console/members/memberhistory.h"
#include "console/members/memberrecords.h"
#include "console/members/rechargeform.h"
#include "console/shell/consoledm.h"
#include "db/csv.h"
#include "db/membercsv.h"
#include "db/messages.h"
#include "platform/textcodec.h"
#include "platform/uiseam.h"

#include <QDir>
#include <QFile>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace shop::console {

namespace {

// Position of "有效" in memberColumns. statusTitleClicked compares header clicks against it, so the
// list and this constant must change together.
constexpr int kStatusColumn = 16;

QList<GridColumn> memberColumns() {
    const QString money = QStringLiteral("￥#0.00");
    const QString day = QStringLiteral("yyyy-MM-dd");
    auto col = [](const char* field, const char* title, int width, bool sortable, QString format = {}) {
        return GridColumn{
            QString::fromUtf8(field), QString::fromUtf8(title), width, std::move(format), false, sortable};
    };
    QList<GridColumn> c{col("card_id", "会员卡号", 100, true),
                        col("name", "姓名", 80, true),
                        col("tel", "电话", 100, false),
                        col("mtype", "卡级别", 70, true),
                        col("discount", "折扣", 50, true),
                        col("buy_times", "消费次数", 70, true),
                        col("addup", "积分", 70, true),
                        col("jfremain", "可用积分", 70, false),
                        col("totalrecharge", "累计充值", 80, false, money),
                        col("balance", "卡余额", 80, false, money),
                        col("birthday", "生日", 70, true),
                        col("email", "邮箱", 100, false),
                        col("addr", "地址", 120, false),
                        col("fromdate", "办卡日期", 90, true, day),
                        col("enddate", "有效期", 90, true, day),
                        col("remark", "备注", 100, false),
                        col("status", "有效", 40, true),
                        col("cardtype", "计次卡", 50, false),
                        col("count", "可用次数", 70, false)};
    // Indexes 7, 8 and 9 are 可用积分, 累计充值 and 卡余额; they are marked read-only for the grid.
    c[7].readOnly = c[8].readOnly = c[9].readOnly = true;
    // Status (16) and 计次卡 (17) are drawn as check boxes.
    c[kStatusColumn].checkBox = c[17].checkBox = true;
    return c;
}

} // namespace

MemberPage::MemberPage(TDM& dm, Hooks hooks, QWidget* parent)
    : QWidget(parent), dm_(dm), members_(dm.memberTbl), hooks_(std::move(hooks)), reader_(dm.connection().path()) {
    setObjectName(QStringLiteral("memberSheet"));
    members_.setCounterFields(
        {QStringLiteral("buy_times"), QStringLiteral("addup"), QStringLiteral("exchange"), QStringLiteral("count")});
    memberGrid = new DataGrid(members_, memberColumns(), this);
    memberGrid->setObjectName(QStringLiteral("memberGrid"));
    // The grid starts read-only; the context menu's 编辑模式 toggles it through setEditMode.
    memberGrid->setReadOnly(true);
    memberGrid->setFooter({FooterItem{QStringLiteral("card_id"), FooterItem::Kind::Text, QStringLiteral("合计:")},
                           FooterItem{QStringLiteral("name"), FooterItem::Kind::Count, {}, QStringLiteral("会员数:#")},
                           FooterItem{QStringLiteral("buy_times"), FooterItem::Kind::Sum},
                           FooterItem{QStringLiteral("addup"), FooterItem::Kind::Sum}});

    memqryEdit = new QLineEdit(this);
    memqryEdit->setPlaceholderText(QStringLiteral("可根据卡号/姓名/电话搜索会员"));
    memqryEdit->setToolTip(QStringLiteral("可根据卡号/姓名/电话搜索会员"));
    memqryEdit->setMaximumWidth(220);
    searchBtn = new QPushButton(QStringLiteral("搜索"), this);
    refreshBtn = new QPushButton(QStringLiteral("刷新"), this);
    rechargeBtn = new QPushButton(QStringLiteral("充值"), this);
    historyBtn = new QPushButton(QStringLiteral("消费记录"), this);
    cloudBtn = new QPushButton(QStringLiteral("会员同步到云端"), this);
    importBtn = new QPushButton(QStringLiteral("导入"), this);
    exportBtn = new QPushButton(QStringLiteral("导出"), this);
    firstBtn = new QPushButton(QStringLiteral("第一条记录"), this);
    lastBtn = new QPushButton(QStringLiteral("最后一条记录"), this);
    deleteBtn = new QPushButton(QStringLiteral("删除"), this);
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    readingLabel = new QLabel(QStringLiteral("正在读取…"), this);
    readingLabel->setObjectName(QStringLiteral("readingLabel"));
    readingLabel->hide();

    // The hint shows whole; each button takes the room its words need, so the bar fits the page.
    memqryEdit->setMinimumWidth(memqryEdit->fontMetrics().horizontalAdvance(memqryEdit->placeholderText()) + 16);
    // Each button is capped at its text width plus 24, but never below 56 pixels: text 40 pixels
    // wide gives 64, text 20 pixels wide gives 56.
    for (QPushButton* b : {searchBtn, refreshBtn, rechargeBtn, historyBtn, cloudBtn, importBtn, exportBtn, firstBtn,
                           lastBtn, deleteBtn, saveBtn})
        b->setMaximumWidth(std::max(b->fontMetrics().horizontalAdvance(b->text()) + 24, 56));
    auto* bar = new QHBoxLayout;
    bar->addWidget(memqryEdit);
    for (QPushButton* b : {searchBtn, refreshBtn, rechargeBtn, historyBtn, cloudBtn, importBtn, exportBtn})
        bar->addWidget(b);
    bar->addWidget(readingLabel);
    bar->addStretch();
    for (QPushButton* b : {firstBtn, lastBtn, deleteBtn, saveBtn})
        bar->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memberGrid, 1);
    layout->addLayout(bar);

    editModeAction = new QAction(QStringLiteral("编辑模式"), this);
    editModeAction->setCheckable(true);
    rechargeAction = new QAction(QStringLiteral("充值"), this);
    // The hook adds the edit-mode toggle and recharge to the grid's menu; the row argument is
    // ignored because recharge uses the current row.
    memberGrid->setContextMenuHook([this](QMenu& menu, int) {
        menu.addAction(editModeAction);
        menu.addAction(rechargeAction);
    });

    connect(memqryEdit, &QLineEdit::returnPressed, this, &MemberPage::searchBtnClick);
    connect(searchBtn, &QPushButton::clicked, this, &MemberPage::searchBtnClick);
    connect(refreshBtn, &QPushButton::clicked, this, &MemberPage::refreshBtnClick);
    // The toolbar button opens recharge with no card; the menu action passes the current row's
    // card, which is empty when no row is current.
    connect(rechargeBtn, &QPushButton::clicked, this, [this] { openRecharge({}); });
    connect(rechargeAction, &QAction::triggered, this, [this] { openRecharge(currentCard()); });
    connect(historyBtn, &QPushButton::clicked, this, &MemberPage::historyBtnClick);
    connect(cloudBtn, &QPushButton::clicked, this, &MemberPage::upMemberBtnClick);
    // First and last use visibleRows, so under a search they jump to the first or last match
    // rather than the table's ends.
    connect(firstBtn, &QPushButton::clicked, this, [this] {
        if (!members_.visibleRows().empty())
            members_.setCurrent(members_.visibleRows().front());
    });
    connect(lastBtn, &QPushButton::clicked, this, [this] {
        if (!members_.visibleRows().empty())
            members_.setCurrent(members_.visibleRows().back());
    });
    connect(deleteBtn, &QPushButton::clicked, this, &MemberPage::deleteBtnClick);
    connect(importBtn, &QPushButton::clicked, this, &MemberPage::importBtnClick);
    connect(exportBtn, &QPushButton::clicked, this, &MemberPage::exportBtnClick);
    connect(saveBtn, &QPushButton::clicked, this, &MemberPage::saveBtnClick);
    connect(editModeAction, &QAction::toggled, this, &MemberPage::setEditMode);
    // Activating a row opens the edit window only while edit mode is off; with edit mode on this
    // handler does nothing.
    connect(memberGrid, &DataGrid::rowActivated, this, [this](int row) {
        if (row >= 0 && editModeAction && !editModeAction->isChecked())
            openEdit(members_.value(row, QStringLiteral("card_id")).toString());
    });
    // Every header click arrives here; statusTitleClicked ignores all but the status column.
    connect(memberGrid->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MemberPage::statusTitleClicked);
    // The dataset belongs to TDM, so if it is already open the page shows its rows without
    // starting a read.
    if (!members_.isOpen())
        readRows();
}

void MemberPage::readRows() {
    // Each read takes a new number, and the callback shows rows only if that number is still the
    // latest. Example: reads 3 and 4 are started and read 3 finishes first; read 3 is dropped and
    // the page stays in the reading state until read 4 answers.
    const int request = ++rowsRequest_;
    showReading(true);
    reader_.read<std::unique_ptr<Dataset>>(
        members_.reading(), [this, request](std::shared_ptr<std::unique_ptr<Dataset>> copy, const QString& error) {
            // A newer read is on its way: this one's rows are already out of date.
            if (request != rowsRequest_)
                return;
            // rowsShown_ catching up with rowsRequest_ is what turns isReading off.
            rowsShown_ = request;
            showReading(false);
            // A null copy means the worker failed; the rows already shown stay and the error is
            // reported.
            if (copy)
                members_.take(**copy);
            else
                ShowError(error, this);
        });
}

void MemberPage::showReading(bool reading) {
    readingLabel->setVisible(reading);
    // The rows shown are about to be replaced: nothing is edited or deleted on them meanwhile.
    memberGrid->setEnabled(!reading);
    // Search, refresh, recharge, cloud, import and export stay enabled; a new refresh supersedes
    // the read in progress.
    for (QPushButton* b : {historyBtn, firstBtn, lastBtn, deleteBtn, saveBtn})
        b->setEnabled(!reading);
    if (reading)
        memberGrid->setCursor(Qt::BusyCursor);
    else
        memberGrid->unsetCursor();
}

QString MemberPage::currentCard() const {
    const int row = members_.current();
    // No current row gives an empty card.
    return row < 0 ? QString() : members_.value(row, QStringLiteral("card_id")).toString();
}

void MemberPage::searchBtnClick() {
    const QString text = memqryEdit->text();
    // The counter rises even for empty text, so a search still running for earlier text cannot
    // reapply its filter after it was cleared.
    const int request = ++searchRequest_;
    if (text.isEmpty()) {
        members_.setFilter({});
        return;
    }
    reader_.read<std::vector<qint64>>(
        [text](db::Connection& c) { return searchMembers(c, text); },
        [this, request](std::shared_ptr<std::vector<qint64>> found, const QString& error) {
            // Another search (or "刷新") came after this one.
            if (request != searchRequest_)
                return;
            if (!found) {
                ShowError(error, this);
                return;
            }
            auto ids = std::make_shared<std::unordered_set<qint64>>(found->begin(), found->end());
            // The filter keeps rows whose rowId is in the found set, so a search with no match
            // hides every row. The set is shared, so copies of the filter do not copy the ids.
            members_.setFilter([ids](const Dataset& d, int row) { return ids->count(d.rowId(row)) > 0; });
        });
}

void MemberPage::reread() {
    // Bumping the counter drops any running search, so its filter cannot land on the fresh rows
    // after the filter is cleared here.
    ++searchRequest_;
    members_.setFilter({});
    readRows();
}

void MemberPage::refreshRows() {
    // The filter stays, and it tests each row's rowId, so matching rows remain visible after the
    // new rows arrive.
    readRows();
}

void MemberPage::refreshBtnClick() {
    memqryEdit->clear();
    reread();
}

void MemberPage::openRecharge(const QString& cardId) {
    // With no rights hook the window opens for anyone; with one, a false answer stops here.
    if (hooks_.checkFullRights && !hooks_.checkFullRights())
        return;
    TrechargeForm form(dm_.connection(), hooks_.loginUser, this);
    // Each completed recharge re-reads the rows, keeping the search, so balance and totals are
    // current.
    connect(&form, &TrechargeForm::recharged, this, &MemberPage::refreshRows);
    if (!cardId.isEmpty())
        form.showCard(cardId);
    ui::execModal(form);
}

void MemberPage::historyBtnClick() {
    // Needs a current row; card, name, level and points are taken from that row as the grid holds
    // it.
    const int row = members_.current();
    if (row < 0)
        return;
    TmemviewForm form(dm_.connection(), this);
    form.showMember(members_.value(row, QStringLiteral("card_id")).toString(),
                    members_.value(row, QStringLiteral("name")).toString(),
                    members_.value(row, QStringLiteral("mtype")).toString(),
                    members_.number(row, members_.fieldIndex(QStringLiteral("addup"))));
    ui::execModal(form);
}

void MemberPage::deleteBtnClick() {
    const QString card = currentCard();
    // The card is read before this check and is only used once a row is known to be current.
    if (members_.current() < 0)
        return;
    if (!AskYesNo(QStringLiteral("是否删除会员卡：") + card + QStringLiteral("？"), this))
        return;
    try {
        // remove acts on the dataset's current row, the one named in the question.
        members_.remove();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

void MemberPage::importBtnClick() {
    const QString path =
        ui::seam().openFileName(this, QStringLiteral("导入会员"), QDir::homePath(), QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("无法读取文件 ") + path, this);
        return;
    }
    // Checking and storing a large list takes a while: the worker does it on its connection.
    reader_.read<db::MemberImport>([bytes = file.readAll()](db::Connection& c) { return db::importMembers(c, bytes); },
                                   [this](std::shared_ptr<db::MemberImport> result, const QString& error) {
                                       if (!result) {
                                           ShowError(error, this);
                                           return;
                                       }
                                       // A refused file stores nothing; the message lists each
                                       // refused line from result->problems.
                                       if (!result->ok) {
                                           ShowError(QStringLiteral("文件中有不正确的内容，没有导入任何会员：\n") +
                                                         db::refusedLines(result->problems),
                                                     this);
                                           return;
                                       }
                                       // After a successful import the rows are re-read, keeping
                                       // the search, and the notice gives the number imported.
                                       refreshRows();
                                       ShowNotice(QStringLiteral("已导入 %1 位会员").arg(result->imported), this);
                                   });
}

void MemberPage::exportBtnClick() {
    QString path =
        ui::seam().saveFileName(this, QStringLiteral("导出会员"), QDir::home().filePath(QStringLiteral("会员.csv")),
                                QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // Adds .csv when the chosen name lacks it: "会员" becomes "会员.csv", while "a.CSV" is kept.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    // The list is built and written by the worker. A null result reports the worker's error, and
    // false is reported as a file that could not be written.
    reader_.read<bool>([path](db::Connection& c) { return writeFileAtomically(path, db::exportMembers(c)); },
                       [this, path](std::shared_ptr<bool> written, const QString& error) {
                           if (!written)
                               ShowError(error, this);
                           else if (!*written)
                               ShowError(QStringLiteral("无法写入文件 ") + path, this);
                           else
                               ShowNotice(QStringLiteral("导出成功。"), this);
                       });
}

void MemberPage::saveBtnClick() {
    try {
        // Stores edits made in edit mode; a database error is shown, not thrown.
        members_.post();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

void MemberPage::setEditMode(bool on) {
    memberGrid->setReadOnly(!on);
    // Edit mode selects single cells so one field can be edited; otherwise whole rows are
    // selected.
    memberGrid->view()->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void MemberPage::openEdit(const QString& cardId) {
    TmemberEditfrm form(dm_.connection(), cardId, this);
    ui::execModal(form);
    // Only a saved edit re-reads the rows, and that re-read also drops the search filter.
    if (form.saved())
        reread();
}

void MemberPage::statusTitleClicked(int column) {
    if (column != kStatusColumn)
        return;
    if (AskYesNo(QStringLiteral("是否全部改变状态？"), this)) {
        try {
            switchAllStatus(dm_.connection());
        } catch (const db::DbError& e) {
            ShowError(e.message(), this);
        }
    }
    // The rows are re-read whatever the answer or outcome, including after a refusal or a failed
    // switch.
    refreshRows();
}

} // namespace shop::console
