// The members an SMS can go to (valid cards with an 11-character telephone number starting
// with 1), read on a worker's own connection, and the list's model with a tick per row kept in
// memory.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace shop::console {

struct SmsMember {
    QString card_id, name, tel, birthday, mtype, remark;
    double discount = 0, buy_times = 0, points = 0, balance = 0;
};

// The statement of the list, in the order it returns.
extern const char16_t kSmsMemberSql[];

// Reads the list from the shop file at `path` on a connection of its own. Throws DbError.
std::vector<SmsMember> readSmsMembers(const QString& path);

class SmsMemberModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setMembers(std::vector<SmsMember> members);
    const std::vector<SmsMember>& members() const { return members_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int tickedCount() const { return ticked_; }
    void tickAll(bool ticked);
    // The telephone numbers of the ticked rows, in list order.
    QStringList tickedNumbers() const;

signals:
    void ticksChanged(int ticked);

private:
    std::vector<SmsMember> members_;
    std::vector<char> ticks_;
    int ticked_ = 0;
};

} // namespace shop::console
