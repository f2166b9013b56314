/*
 * Provides the goods query window and the table model behind its grid. When a search is set, the
 * model reads that GoodsSearch's first page at once. It reads further pages through fetchMore as
 * the grid asks, and signals when the end is reached or a read fails. The window starts a search
 * from the button or Enter. If the first page does not finish the search, the window asks a
 * GoodsCounter, running on its own thread, for the total. The total shown comes from that counter
 * or, once the list is read to its end, from the model, which also cancels the count. Enter or a
 * double click passes the current cell's text to the main window.
 */
#include "till/dialogs/goodsqueryform.h"

#include "db/messages.h"
#include "db/textscramble.h"
#include "till/dialogs/fieldkeys.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/startup/tdm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace shop::till {

namespace {

struct ColumnLook {
    const char16_t* title;
    int width;              // the least width; 0: the name, which takes what the others leave
    const char16_t* sample; // a value the column must show whole
};

// Indexed by GoodsQueryModel::Column, so the entries must follow that enum's order. The two flag
// columns have empty samples, so their width comes from the title or the least width alone.
const ColumnLook kLook[GoodsQueryModel::kColumns] = {
    {u"条码", 90, u"6921168509256"}, {u"货号", 0, u"YL0001"}, {u"名称", 100, nullptr},  {u"规格", 0, u"550ml"},
    {u"类别", 0, u"日用百货"},       {u"库存", 0, u"99999"},  {u"已卖出", 0, u"99999"}, {u"会员价", 80, u"￥999.00"},
    {u"零售价", 80, u"￥999.00"},    {u"特价", 35, u""},      {u"积分比例", 40, u""},   {u"更新", 80, u"2026-12-31"}};

// Used only for the price columns' display text; cellText gives the same amount without the sign.
QString yuan(double value) {
    return QStringLiteral("￥") + money2(value);
}

} // namespace

GoodsQueryModel::GoodsQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

int GoodsQueryModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no rows below it.
    return parent.isValid() ? 0 : int(rows_.size());
}

int GoodsQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant GoodsQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const QueriedGoods& g = rows_[size_t(index.row())];
    const int column = index.column();
    // The flag columns show only as check boxes: their display text is empty (see below), so
    // neither "-1" nor "0" appears beside the box.
    if (role == Qt::CheckStateRole && (column == Ifdis || column == Ifaddup))
        return (column == Ifdis ? g.ifdis : g.ifaddup) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole) {
        if (column == Amount || column == Sold || column == Price2 || column == Price)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case Price2:
        return yuan(g.price2);
    case Price:
        return yuan(g.price);
    case Ifdis:
    case Ifaddup:
        return {};
    case InDate:
        // Only the first ten characters of the stored text show; cellText still gives the whole
        // text.
        return g.inDate.left(10);
    default:
        // The other columns show exactly what cellText would hand to the barcode field.
        return cellText(index);
    }
}

QVariant GoodsQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return QString::fromUtf16(kLook[section].title);
}

Qt::ItemFlags GoodsQueryModel::flags(const QModelIndex& index) const {
    // Rows can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GoodsQueryModel::setSearch(std::unique_ptr<GoodsSearch> search) {
    // The page is read before the reset starts. If nextPage throws, the model still holds its old
    // rows and search.
    std::vector<QueriedGoods> first = search->nextPage(kFirstPage);
    beginResetModel();
    rows_ = std::move(first);
    search_ = std::move(search);
    endResetModel();
}

bool GoodsQueryModel::canFetchMore(const QModelIndex& parent) const {
    // True until the search reports its end, or while there is no search at all.
    return !parent.isValid() && !allRead();
}

void GoodsQueryModel::fetchMore(const QModelIndex& parent) {
    // This is also called from the window when the cursor reaches the last row, so the guard keeps
    // reads from going past the end.
    if (!canFetchMore(parent))
        return;
    std::vector<QueriedGoods> page;
    try {
        page = search_->nextPage(kPage);
    } catch (const db::DbError& e) {
        // Dropping the search makes allRead() true, so the grid stops asking for pages; rows
        // already shown stay.
        search_.reset();
        emit readFailed(e.message());
        return;
    }
    if (!page.empty()) {
        // Rows are appended after those already held. For example, 50 held plus a page of 100
        // inserts rows 50 to 149.
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        endInsertRows();
    }
    // A page shorter than kPage, or an empty one, marks the end. For example, a search with
    // exactly 50 rows fills the first page, then reads an empty page, then reports 50.
    if (search_->atEnd())
        emit allRowsRead(int(rows_.size()));
}

// Gives the raw value for each column: flags as "-1"/"0" as the table stores them, prices without
// the sign, and the full stored date.
QString GoodsQueryModel::cellText(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const QueriedGoods& g = rows_[size_t(index.row())];
    switch (index.column()) {
    case Barcode:
        return g.barcode;
    case GoodsNo:
        return g.goodsNo;
    case Name:
        return g.name;
    case Guige:
        return g.guige;
    case ClassName:
        return g.className;
    case Amount:
        return shortNumber(g.amount);
    case Sold:
        return shortNumber(g.sold);
    case Price2:
        return money2(g.price2);
    case Price:
        return money2(g.price);
    case Ifdis:
        return g.ifdis ? QStringLiteral("-1") : QStringLiteral("0");
    case Ifaddup:
        return g.ifaddup ? QStringLiteral("-1") : QStringLiteral("0");
    case InDate:
        return g.inDate;
    default:
        return {};
    }
}

// The counter opens its own connection to the same file as the data module, so a count never holds
// the query used for the pages. Both model and counter are children of the dialog.
TgoodsqueryForm::TgoodsqueryForm(TmainForm& main)
    : QDialog(&main), main_(main), model_(new GoodsQueryModel(this)),
      counter_(new GoodsCounter(main.dm().connection().path(), db::databasePassword(), this)) {
    setObjectName(QStringLiteral("TgoodsqueryForm"));
    setWindowTitle(QStringLiteral("商品查询"));
    setFixedSize(980, 513);

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品条形码/货号/名称："), this));
    queryEdit = new QLineEdit(this);
    queryEdit->setObjectName(QStringLiteral("queryEdit"));
    top->addWidget(queryEdit, 1);
    queryBtn = new QPushButton(QStringLiteral("查询"), this);
    queryBtn->setObjectName(QStringLiteral("queryBtn"));
    queryBtn->setAutoDefault(false);
    top->addWidget(queryBtn);
    mohuChk = new QCheckBox(QStringLiteral("模糊查询"), this);
    mohuChk->setObjectName(QStringLiteral("mohuChk"));
    // Fuzzy search, matching part of a field, is on by default.
    mohuChk->setChecked(true);
    top->addWidget(mohuChk);
    root->addLayout(top);

    tipLbl = new QLabel(this);
    tipLbl->setObjectName(QStringLiteral("tipLbl"));
    root->addWidget(tipLbl);

    goodsqeyGrid = new QTableView(this);
    goodsqeyGrid->setObjectName(QStringLiteral("goodsqeyGrid"));
    goodsqeyGrid->setModel(model_);
    goodsqeyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    goodsqeyGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    goodsqeyGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    goodsqeyGrid->setTabKeyNavigation(false);
    goodsqeyGrid->setWordWrap(false);
    goodsqeyGrid->verticalHeader()->hide();
    goodsqeyGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // The selected row in the button-face colour with black text.
    goodsqeyGrid->setStyleSheet(QStringLiteral(
        "QTableView#goodsqeyGrid { selection-background-color: palette(button); selection-color: black; }"));
    QHeaderView* header = goodsqeyGrid->horizontalHeader();
    header->setHighlightSections(false);
    header->setMinimumSectionSize(30);
    // Every column shows its title and its usual values whole; the name takes the rest of the
    // width, so the columns fill the grid.
    const QFontMetrics cells = goodsqeyGrid->fontMetrics();
    const QFontMetrics titles = header->fontMetrics();
    // Each fixed column's width is the largest of its least width, its title plus 18 and its
    // sample plus 14. For example, if digits are 7 pixels wide, the 13-digit barcode sample needs
    // 91 + 14 = 105, above the least width of 90.
    for (int column = 0; column < GoodsQueryModel::kColumns; ++column) {
        const ColumnLook& look = kLook[column];
        if (!look.sample) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        const int width = std::max({look.width, titles.horizontalAdvance(QString::fromUtf16(look.title)) + 18,
                                    cells.horizontalAdvance(QString::fromUtf16(look.sample)) + 14});
        // Fixed columns keep their width; the stretching name column absorbs whatever width is
        // left.
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        goodsqeyGrid->setColumnWidth(column, width);
    }
    root->addWidget(goodsqeyGrid, 1);

    connect(queryBtn, &QPushButton::clicked, this, &TgoodsqueryForm::queryBtnClick);
    onEnter(queryEdit, [this] { queryBtnClick(); });
    onEnter(goodsqeyGrid, [this] { goodsqeyGridTake(); });
    connect(goodsqeyGrid, &QTableView::doubleClicked, this, [this] { goodsqeyGridTake(); });
    // The number of rows found: counted on the side, or known once the list has been read to its end.
    connect(counter_, &GoodsCounter::counted, this, &TgoodsqueryForm::showFound);
    connect(model_, &GoodsQueryModel::allRowsRead, this, [this](int rows) {
        // The total is known from the rows themselves. Cancelling also drops any count answer
        // already posted, because that answer carries an older job number.
        counter_->cancel();
        showFound(rows);
    });
    connect(counter_, &GoodsCounter::failed, this, [this](const QString& message) {
        // Clears the "counting" text left by queryBtnClick.
        tipLbl->clear();
        ShowError(message, this);
    });
    goodsqeyGrid->installEventFilter(this);
    // Moving onto the last row read brings the next page, as scrolling the grid to its end does.
    connect(goodsqeyGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // fetchMore ignores the call when every row has been read.
                if (current.isValid() && current.row() == model_->rowCount() - 1)
                    model_->fetchMore({});
            });
    // Shown once the grid has finished asking for rows.
    connect(
        model_, &GoodsQueryModel::readFailed, this, [this](const QString& message) { ShowError(message, this); },
        Qt::QueuedConnection);
    queryEdit->setFocus();
}

void TgoodsqueryForm::queryBtnClick() {
    const QString typed = queryEdit->text();
    // Blank text leaves the previous rows and total as they are.
    if (typed.trimmed().isEmpty())
        return;
    // Cancelled first, so a count from the previous search cannot arrive labelled as this one's.
    counter_->cancel();
    try {
        model_->setSearch(std::make_unique<GoodsSearch>(main_.dm().goodsQuery, typed, mohuChk->isChecked()));
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    // Fewer than kFirstPage rows ended the search on its first page, so the rows held are the
    // total. Otherwise the first page found rows, so countSql is not empty.
    if (model_->allRead()) {
        showFound(model_->rowCount());
    } else {
        tipLbl->setText(QStringLiteral("正在统计结果数……"));
        counter_->count(model_->search()->countSql(), model_->search()->countParams());
    }
    if (model_->rowCount() > 0)
        goodsqeyGrid->setCurrentIndex(model_->index(0, GoodsQueryModel::Barcode));
    goodsqeyGrid->setFocus();
}

bool TgoodsqueryForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == goodsqeyGrid && event->type() == QEvent::KeyPress && model_->rowCount() > 0) {
        // As in a grid that selects whole rows, Home and End go to the first and the last row (the
        // last one read, which brings the next page), in the column the cashier is in.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain or keypad Home/End are taken; with other modifiers the key goes to the grid
        // as usual.
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // With no current cell, column() is -1, so the first column is used.
            const int column = std::max(0, goodsqeyGrid->currentIndex().column());
            const int row = key->key() == Qt::Key_Home ? 0 : model_->rowCount() - 1;
            goodsqeyGrid->setCurrentIndex(model_->index(row, column));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TgoodsqueryForm::showFound(qint64 rows) {
    tipLbl->setText(QString::number(rows) + QStringLiteral("项结果符合查询要求"));
}

void TgoodsqueryForm::goodsqeyGridTake() {
    const QModelIndex current = goodsqeyGrid->currentIndex();
    if (!current.isValid())
        return;
    // Takes whichever column is current: barcode, article number, name or any other cell's text.
    main_.takeQueriedCode(model_->cellText(current));
    accept();
}

} // namespace shop::till
