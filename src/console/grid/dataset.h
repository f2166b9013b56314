// The rows of one table or one statement, held in memory for the console's grids: the table
// view of the back office. A dataset over a whole table can be edited row by row (edit, insert,
// post, cancel, delete) with bound statements on the row's rowid; one over a statement is read
// only. Calculated fields are worked out as the rows are fetched and never stored. A filter on
// the client side hides rows without reading the file again.
//
// Cells are kept compactly (a number, or the text's UTF-8 bytes in one shared buffer), so a
// table of a hundred thousand members costs little more than the file's own pages.
#pragma once

#include "db/connection.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace shop::console {

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // Worked out for each row as it is fetched (and again after the row is posted).
    using Calculation = std::function<QVariant(const Dataset&, int row)>;
    // Makes the calculation once the fields of a read are known (it looks its inputs up once,
    // not once per row).
    using CalculationFactory = std::function<Calculation(const Dataset&)>;
    // Which rows the grids show; all when none is set.
    using Filter = std::function<bool(const Dataset&, int row)>;

    Dataset(db::Connection& connection, QString name, QObject* parent = nullptr);
    ~Dataset() override;

    const QString& name() const { return name_; }
    db::Connection& connection() const { return connection_; }

    // An editable view of the whole table, in table order (or `orderBy`, our own constant).
    void setTable(const QString& table, const QString& orderBy = {});
    // A read-only view of a statement's rows; `params` are bound to it.
    void setQuery(const QString& sql, const db::Params& params = {});
    void addCalculated(const QString& field, CalculationFactory factory);
    // A read-only view of rows read elsewhere (by a worker on a connection of its own), opened
    // at once. Open and refresh show the same rows again until another source is set.
    void setRows(const QStringList& fields, const std::vector<QVariantList>& rows);
    // Shows the rows `other` read (a worker's dataset over a statement, on a connection of its
    // own) as this dataset's read-only view, without copying them; `other` is left closed. Open
    // and refresh read the same statement again on this dataset's own connection.
    void takeRows(Dataset& other);
    // Fields another program counts up or down while the row is shown (a member's points at
    // the till): an edit moves them by what was changed (new − old, empty as 0) instead of
    // overwriting them, and the row is read back after it is posted.
    void setCounterFields(const QStringList& fields) { counterFields_ = fields; }

    // Reads the rows. Throws DbError; the dataset is then closed.
    void open();
    // Opens when closed; an open dataset is left as it is.
    void ensureOpen();
    void close();
    // Reads the rows again, keeping the current row on the same rowid where it still exists.
    void refresh();
    // Reading away from the window: the work returned makes a copy of this view's source (its
    // table or statement and calculated fields) over the given connection, a worker's own, and
    // opens it there. take() then shows the copy's rows in this view as refresh() would (the
    // current row kept on its rowid, a row being edited put back first); the copy is left
    // closed.
    using Reading = std::function<std::unique_ptr<Dataset>(db::Connection&)>;
    Reading reading() const;
    void take(Dataset& copy);
    bool isOpen() const { return state_ != State::Inactive; }
    bool isEditable() const { return !table_.isEmpty(); }
    const QString& table() const { return table_; }

    // Fields: the statement's columns, then the calculated ones.
    const QStringList& fields() const { return fields_; }
    int fieldIndex(const QString& field) const;

    int rowCount() const { return int(rowids_.size()); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    // A number as a double, without making a QVariant (sorting, sums); 0 for text that is no
    // number and for NULL. `isNull` says which.
    double number(int row, int field, bool* isNull = nullptr) const;
    bool isNumber(int row, int field) const;
    bool isNullAt(int row, int field) const;
    // The rowid of a table view's row; 0 for a row being inserted.
    qint64 rowId(int row) const { return rowids_[size_t(row)]; }

    // The client-side filter: the rows that pass, in dataset order.
    void setFilter(Filter filter);
    bool hasFilter() const { return bool(filter_); }
    const std::vector<int>& visibleRows() const { return visible_; }

    // The current row (-1 when none).
    int current() const { return current_; }
    void setCurrent(int row);
    State state() const { return state_; }

    // Editing the current row: Edit keeps the row's stored values until post; Insert appends
    // an empty row and makes it current.
    void edit();
    void insert();
    void setField(const QString& field, const QVariant& value);
    // Writes the row (UPDATE or INSERT by rowid, values bound). Throws DbError and stays in
    // the edit state when the engine refuses.
    void post();
    // Puts back the stored values (or drops the row being inserted).
    void cancel();
    // Deletes the current row from the table.
    void remove();

signals:
    // Rows were read again, appended, removed or filtered: views start over.
    void reset();
    // One row's values changed.
    void rowChanged(int row);
    void currentChanged(int row);

private:
    struct Cell {
        union {
            qint64 integer;
            double real;
            const char* text; // in one of the text blocks
        };
        quint32 length;
        quint8 type; // SQLite's fundamental type, 5 = NULL
    };

    void load();
    // Shows the rows `fill` stores, as open() does.
    void openWith(const std::function<void()>& fill);
    void swapRowsWith(Dataset& other);
    // After rows were read again: the row of `rowid` (a table view) or the row at `row` is
    // made current where it still exists.
    void keepCurrent(qint64 rowid, int row);
    Cell& cell(int row, int field) { return rows_[size_t(row)][field]; }
    const Cell& cell(int row, int field) const { return rows_[size_t(row)][field]; }
    // Room for one more row of cells, all NULL. Rows are kept in blocks that never move, so a
    // large read neither copies what it has read nor holds it twice.
    Cell* newRow();
    // A lasting copy of `length` bytes.
    const char* keepText(const char* bytes, int length);
    void store(int row, int field, const QVariant& value);
    void calculate(int row);
    void applyFilter();
    void requireCurrent() const;

    db::Connection& connection_;
    QString name_;
    QString table_;
    QString orderBy_;
    QString sql_;
    db::Params params_;
    // Rows handed over by setRows (their source while no table or statement is set).
    std::shared_ptr<const std::pair<QStringList, std::vector<QVariantList>>> given_;
    std::vector<std::pair<QString, CalculationFactory>> calculated_;
    std::vector<Calculation> calculations_; // of the current read
    Filter filter_;
    QStringList counterFields_;

    QStringList fields_;
    QHash<QString, int> fieldIndexes_; // lower-case name -> index; the first of equal names wins
    int storedFields_ = 0;             // fields that come from the file, before the calculated ones
    std::vector<Cell*> rows_;
    std::vector<std::unique_ptr<Cell[]>> cellBlocks_;
    Cell* nextCell_ = nullptr;
    size_t cellsLeft_ = 0;
    std::vector<std::unique_ptr<char[]>> textBlocks_;
    char* nextText_ = nullptr;
    size_t textLeft_ = 0;
    std::vector<qint64> rowids_;
    std::vector<int> visible_;
    int current_ = -1;
    State state_ = State::Inactive;
    // The stored values of the row being edited, to put back on cancel.
    std::vector<QVariant> saved_;
    std::vector<bool> touched_;
};

} // namespace shop::console
