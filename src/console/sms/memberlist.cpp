/*
 * Reads the members an SMS can go to into plain SmsMember records and serves them through a table
 * model whose first column also carries a check box. Ticks are kept beside the list, one char per
 * member in ticks_, and ticked_ counts the set ones. setMembers clears them, setData and tickAll
 * keep the count in step and announce it through ticksChanged, and tickedNumbers gathers the
 * telephones of the ticked rows.
 */
#include "console/sms/memberlist.h"

#include "console/grid/displayformat.h"
#include "db/connection.h"
#include "db/textscramble.h"

namespace shop::console {

const char16_t kSmsMemberSql[] =
    u"select card_id,name,tel,birthday,lunar,mtype,discount,buy_times,addup,exchange,totalrecharge,balance,remark "
    u"from member where substr(tel,1,1)='1' and length(tel)=11 and status=-1";

std::vector<SmsMember> readSmsMembers(const QString& path) {
    // Opens a connection of its own from the path, so the read does not use the window's
    // connection.
    auto connection = db::Connection::open(path, db::databasePassword());
    db::Query query(*connection);
    query.setSql(QString::fromUtf16(kSmsMemberSql));
    query.open();
    std::vector<SmsMember> members;
    for (; !query.eof(); query.next()) {
        SmsMember m;
        m.card_id = query.value(0).toString();
        m.name = query.value(1).toString();
        m.tel = query.value(2).toString();
        m.birthday = query.value(3).toString();
        m.mtype = query.value(5).toString();
        m.discount = query.value(6).toDouble();
        m.buy_times = query.value(7).toDouble();
        // Points are the running total less what was exchanged: addup 500 and exchange 120 show as
        // 380.
        m.points = query.value(8).toDouble() - query.value(9).toDouble();
        m.balance = query.value(11).toDouble();
        m.remark = query.value(12).toString();
        members.push_back(std::move(m));
    }
    return members;
}

namespace {

// Column titles in the order data() serves them; columnCount is this array's length, ten.
const char16_t* const kTitles[] = {u"卡号", u"姓名",   u"电话", u"积分",     u"卡余额",
                                   u"生日", u"卡类型", u"折扣", u"消费次数", u"备注"};

} // namespace

void SmsMemberModel::setMembers(std::vector<SmsMember> members) {
    beginResetModel();
    members_ = std::move(members);
    ticks_.assign(members_.size(), 0);
    ticked_ = 0;
    endResetModel();
    emit ticksChanged(0);
}

int SmsMemberModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(members_.size());
}

int SmsMemberModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::size(kTitles));
}

QVariant SmsMemberModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const SmsMember& m = members_[size_t(index.row())];
    // The tick is answered before the DisplayRole test, so column 0 shows both the card number and
    // its box.
    if (role == Qt::CheckStateRole && index.column() == 0)
        return ticks_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return m.card_id;
    case 1:
        return m.name;
    case 2:
        return m.tel;
    case 3:
        return formatNumber(m.points, QStringLiteral("######0"));
    case 4:
        return formatNumber(m.balance, QStringLiteral("￥0.00"));
    case 5:
        return m.birthday;
    case 6:
        return m.mtype;
    case 7:
        return m.discount;
    case 8:
        return m.buy_times;
    default:
        return m.remark;
    }
}

QVariant SmsMemberModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return QString::fromUtf16(kTitles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SmsMemberModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool SmsMemberModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only check-state edits of the first column are taken; any other edit returns false and
    // changes nothing.
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid())
        return false;
    const char tick = value.toInt() == Qt::Checked ? 1 : 0;
    char& cell = ticks_[size_t(index.row())];
    // Setting a box to the state it already has sends nothing and leaves ticked_ alone, so the
    // count cannot run past the real number of ticks.
    if (cell != tick) {
        cell = tick;
        ticked_ += tick ? 1 : -1;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit ticksChanged(ticked_);
    }
    return true;
}

void SmsMemberModel::tickAll(bool ticked) {
    std::fill(ticks_.begin(), ticks_.end(), ticked ? 1 : 0);
    ticked_ = ticked ? int(members_.size()) : 0;
    // An empty list has no rows to span, so only the count is announced.
    if (!members_.empty())
        emit dataChanged(index(0, 0), index(int(members_.size()) - 1, 0), {Qt::CheckStateRole});
    emit ticksChanged(ticked_);
}

QStringList SmsMemberModel::tickedNumbers() const {
    QStringList numbers;
    for (size_t i = 0; i < members_.size(); ++i)
        if (ticks_[i])
            numbers << members_[i].tel;
    return numbers;
}

} // namespace shop::console
