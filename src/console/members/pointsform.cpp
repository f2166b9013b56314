/*
 * Builds and runs the points settings dialog. The left column holds the discount-policy switch,
 * four threshold/percent rows, the holiday and birthday double-points switches and the holiday
 * period. The right column is an editable grid over the card-level table. The constructor lays out
 * the widgets, wires the buttons and fills everything from the stored settings through `load`. The
 * tier rows are written only by their own save button, through `saveTiers`. OK posts any pending
 * level edit, then writes the switches and closes. The level buttons run through `levelAction`, so
 * a database error shows a message and the dialog stays open.
 */
#include "console/members/pointsform.h"

#include "console/grid/datagrid.h"
#include "console/members/entryfields.h"
#include "console/members/pointsrules.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace shop::console {

namespace {
// These defaults stay in any row that `load` does not fill from a stored tier. Those rows have
// empty points, and `saveTiers` skips such lines, so these percents are never stored unless points
// are typed beside them.
constexpr std::array<int, 4> kDefaultPercents{90, 80, 70, 60};
}

TjifenSetForm::TjifenSetForm(db::Connection& connection, QWidget* parent) : QDialog(parent), connection_(connection) {
    setWindowTitle(QStringLiteral("积分设置"));
    policyBox = new QCheckBox(QStringLiteral("启用积分折扣政策"), this);
    policyBox->setToolTip(QStringLiteral("启用后以积分折扣政策为优先"));
    tiersBox = new QGroupBox(QStringLiteral("积分与折扣设置"), this);
    auto* tiers = new QGridLayout(tiersBox);
    for (int i = 0; i < 4; ++i) {
        pointsEdits[i] = new QLineEdit(tiersBox);
        digitsOnly(pointsEdits[i], 9);
        percentEdits[i] = new QLineEdit(QString::number(kDefaultPercents[i]), tiersBox);
        // Only the first percent box has room for three characters, so it alone can hold 100. The
        // other three take at most two digits (up to 99), although `saveTiers` accepts 1–100 on
        // any line.
        percentEdits[i]->setMaxLength(i == 0 ? 3 : 2);
        tiers->addWidget(new QLabel(QStringLiteral("积分多少以上"), tiersBox), i, 0);
        tiers->addWidget(pointsEdits[i], i, 1);
        tiers->addWidget(new QLabel(QStringLiteral("折扣率%"), tiersBox), i, 2);
        tiers->addWidget(percentEdits[i], i, 3);
    }
    saveTiersBtn = new QPushButton(QStringLiteral("保存设置"), tiersBox);
    tiers->addWidget(saveTiersBtn, 4, 3);
    holidayBox = new QCheckBox(QStringLiteral("节假日双倍积分"), this);
    holidayBox->setToolTip(QStringLiteral("与会员生日双倍积分不重复加倍"));
    birthdayBox = new QCheckBox(QStringLiteral("会员生日双倍积分"), this);
    holidayGroup = new QGroupBox(QStringLiteral("节假日设置"), this);
    fromEdit = new QDateEdit(Clock::today(), holidayGroup);
    toEdit = new QDateEdit(Clock::today(), holidayGroup);
    auto* holidays = new QHBoxLayout(holidayGroup);
    holidays->addWidget(new QLabel(QStringLiteral("从："), holidayGroup));
    holidays->addWidget(fromEdit);
    holidays->addWidget(new QLabel(QStringLiteral("至："), holidayGroup));
    holidays->addWidget(toEdit);
    for (QDateEdit* d : {fromEdit, toEdit}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }

    levelsBox = new QGroupBox(QStringLiteral("卡级别设置"), this);
    levels_ = std::make_unique<Dataset>(connection_, QStringLiteral("mtypeTbl"));
    levels_->setTable(QStringLiteral("mtype"), QStringLiteral("type_id"));
    levelGrid = new DataGrid(*levels_,
                             {GridColumn{QStringLiteral("mtype"), QStringLiteral("卡级别"), 120},
                              GridColumn{QStringLiteral("mrate"), QStringLiteral("优惠折扣%"), 90}},
                             levelsBox);
    levelGrid->setReadOnly(false);
    // The label is a child of the grid view's viewport, so it sits over the table area at (8, 8).
    // `showEmpty` shows it only while the level dataset has no rows.
    auto* empty = new QLabel(QStringLiteral("<无数据>"), levelGrid->view()->viewport());
    empty->setObjectName(QStringLiteral("emptyLbl"));
    empty->move(8, 8);
    auto showEmpty = [this, empty] { empty->setVisible(levels_->rowCount() == 0); };
    // `empty` is the connection's context object, so the connection ends when the label is
    // destroyed.
    connect(levels_.get(), &Dataset::reset, empty, showEmpty);
    addLevelBtn = new QPushButton(QStringLiteral("增加"), levelsBox);
    deleteLevelBtn = new QPushButton(QStringLiteral("删除"), levelsBox);
    saveLevelBtn = new QPushButton(QStringLiteral("保存"), levelsBox);
    cancelLevelBtn = new QPushButton(QStringLiteral("取消"), levelsBox);
    auto* nav = new QHBoxLayout;
    for (QPushButton* b : {addLevelBtn, deleteLevelBtn, saveLevelBtn, cancelLevelBtn})
        nav->addWidget(b);
    auto* levelsLayout = new QVBoxLayout(levelsBox);
    levelsLayout->addWidget(levelGrid, 1);
    levelsLayout->addLayout(nav);

    okBtn = new QPushButton(QStringLiteral("确定"), this);
    // In a `QDialog`, push buttons are auto-default, and Return in a line edit would press one of
    // them. Turning this off keeps Return in the boxes from saving or closing.
    for (QPushButton* b : {saveTiersBtn, addLevelBtn, deleteLevelBtn, saveLevelBtn, cancelLevelBtn, okBtn})
        b->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(policyBox);
    left->addWidget(tiersBox);
    left->addWidget(holidayBox);
    left->addWidget(birthdayBox);
    left->addWidget(holidayGroup);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(levelsBox, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(bottom);
    resize(680, 420);

    // This connection only follows later changes of the box. The starting enabled state is set at
    // the end of `load`, because `setChecked` with an unchanged value does not emit `toggled`.
    connect(policyBox, &QCheckBox::toggled, tiersBox, &QWidget::setEnabled);
    connect(saveTiersBtn, &QPushButton::clicked, this, &TjifenSetForm::saveTiersBtnClick);
    connect(okBtn, &QPushButton::clicked, this, &TjifenSetForm::okBtnClick);
    connect(addLevelBtn, &QPushButton::clicked, this, [this] {
        levelAction([this] {
            levels_->insert();
            // A new level starts with `mrate` 100 until the owner types a rate.
            levels_->setField(QStringLiteral("mrate"), 100);
            levelGrid->view()->setFocus();
        });
    });
    connect(deleteLevelBtn, &QPushButton::clicked, this, [this] {
        levelAction([this] {
            // The question is asked only when the grid has a current row (`current()` ≥ 0); with
            // none, the click does nothing.
            if (levels_->current() >= 0 && AskYesNo(QStringLiteral("是否删除此记录？"), this))
                levels_->remove();
        });
    });
    connect(saveLevelBtn, &QPushButton::clicked, this, [this] { levelAction([this] { levels_->post(); }); });
    connect(cancelLevelBtn, &QPushButton::clicked, this, [this] { levelAction([this] { levels_->cancel(); }); });
    // Loading comes after all connections exist, so the dataset's reset during `open` already
    // reaches `showEmpty`.
    load();
    // The label is set once more here, whether or not a reset reached it during `load`, for
    // example when `load` stopped on an error.
    showEmpty();
}

// The destructor is defaulted here rather than in the header, where `Dataset` is only
// forward-declared. The `unique_ptr` member needs the complete type to delete it.
TjifenSetForm::~TjifenSetForm() = default;

// Shared wrapper for the four level buttons: it catches a `DbError`, shows its message and returns
// normally.
void TjifenSetForm::levelAction(const std::function<void()>& action) {
    try {
        action();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

// Everything sits in one try block, so an error stops the remaining steps. Boxes set before the
// error keep their new values. Boxes not reached keep the constructor's values: today's dates,
// empty points and default percents.
void TjifenSetForm::load() {
    try {
        levels_->open();
        const PointsSwitches s = loadSwitches(connection_);
        policyBox->setChecked(s.discountPolicy);
        holidayBox->setChecked(s.holidayDouble);
        birthdayBox->setChecked(s.birthDouble);
        // An invalid stored date (null or unreadable) leaves the date box on today.
        if (s.holidayFrom.isValid())
            fromEdit->setDate(s.holidayFrom);
        if (s.holidayTo.isValid())
            toEdit->setDate(s.holidayTo);
        const std::vector<StoredTier> tiers = loadTiers(connection_);
        // At most the first four stored tiers are shown. A save from this window replaces the
        // whole table with the filled lines of these four rows.
        for (size_t i = 0; i < tiers.size() && i < 4; ++i) {
            pointsEdits[i]->setText(QString::number(tiers[i].points));
            percentEdits[i]->setText(QString::number(tiers[i].percent));
        }
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    // This runs even after an error, so the tier group always matches the policy box when the
    // dialog opens.
    tiersBox->setEnabled(policyBox->isChecked());
}

// The texts go to `saveTiers` exactly as typed; all checking happens there. A refused line gives
// the "check your input" notice, and then nothing has been written.
void TjifenSetForm::saveTiersBtnClick() {
    std::array<TierLine, 4> lines;
    for (int i = 0; i < 4; ++i)
        lines[i] = {pointsEdits[i]->text(), percentEdits[i]->text()};
    try {
        if (!saveTiers(connection_, lines)) {
            ShowNotice(QStringLiteral("无法设置，请检查是否填写规范"), this);
            return;
        }
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("设置保存成功"), this);
}

// The pending level edit is posted first. If that throws, the switches are not saved and the
// dialog stays open. Tier edits are not saved here; only their own button writes them.
void TjifenSetForm::okBtnClick() {
    try {
        levels_->post();
        saveSwitches(connection_, PointsSwitches{policyBox->isChecked(), holidayBox->isChecked(),
                                                 birthdayBox->isChecked(), fromEdit->date(), toEdit->date()});
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("设置后需重启收银台才生效。"), this);
    // The dialog closes only after both writes succeeded.
    accept();
}

} // namespace shop::console
