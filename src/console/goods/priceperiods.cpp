/*
 * Builds the period search statement and stores time-window prices in goods_price. Times are kept
 * as "HH:mm:ss" text, so comparing the strings orders them as times; save checks that a period
 * starts before it ends and clears the item's other periods, within one transaction, then inserts
 * or updates it.
 */
#include "console/goods/priceperiods.h"

#include "db/sqlroutines.h"

#include <QRegularExpression>

namespace shop::console {

std::pair<QString, db::Params> periodSearch(const QString& text, bool partial) {
    // The left join keeps periods whose goods row is gone, with a null barcode, number and name.
    QString sql = QStringLiteral("select t1.*,t2.barcode,t2.goods_no,t2.name from goods_price t1\r\n"
                                 "left join goods t2 on t1.goods_id=t2.goods_id");
    const QString trimmed = text.trimmed();
    db::Params params;
    if (!trimmed.isEmpty()) {
        // The partial form matches with LIKE, backslash as escape, against the pattern
        // db::containsPattern builds; the one :t is used for all three fields.
        const QString op = partial ? QStringLiteral(" like :t escape '\\'") : QStringLiteral(" = :t");
        sql += QStringLiteral("\r\nwhere t1.goods_id in (\r\nselect goods_id from goods where barcode") + op +
               QStringLiteral("\r\nor goods_no") + op + QStringLiteral("\r\nor name") + op + u')';
        // Empty or blank text adds no where clause: every period is listed in p_id order.
        params.insert(QStringLiteral("t"), partial ? db::containsPattern(trimmed) : trimmed);
    }
    sql += QStringLiteral("\r\norder by t1.p_id");
    return {sql, params};
}

QString periodTimeText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QTime periodTime(const QString& stored) {
    // One or two digits for hours and minutes, optional seconds, ':' or '.' between: " 9.5 " gives
    // 09:05:00, a missing seconds part reads as 0, and "25:00" matches but is not a valid time, so
    // it gives 00:00.
    static const QRegularExpression parts(QStringLiteral("^\\s*(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = parts.match(stored);
    if (!m.hasMatch())
        return QTime(0, 0);
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return time.isValid() ? time : QTime(0, 0);
}

PricePeriods::Refusal PricePeriods::save(PricePeriod& p) {
    const QString from = periodTimeText(p.from), to = periodTimeText(p.to);
    // Equal times are refused too: 08:00:00 to 08:00:00.
    if (from >= to)
        return Refusal::StartNotBeforeEnd;
    db::Transaction transaction(c_);
    // p_id<>:p leaves the period being changed out of its own check.
    db::Params others{{QStringLiteral("g"), p.goods_id}, {QStringLiteral("p"), p.p_id}};
    const QVariant earliest =
        c_.scalar(QStringLiteral("select min(from_time) from goods_price where goods_id=:g and p_id<>:p"), others);
    if (!earliest.isNull() && !earliest.toString().isEmpty()) {
        const QVariant latest =
            c_.scalar(QStringLiteral("select max(to_time) from goods_price where goods_id=:g and p_id<>:p"), others);
        // The test is against the span from the earliest start to the latest end of the other
        // periods: with 08:00–10:00 and 14:00–16:00 stored, 11:00–12:00 is refused, and so is
        // 10:00–11:00, which only touches the first.
        if (!(earliest.toString() > to || latest.toString() < from))
            return Refusal::Overlap;
    }
    db::Params values{{QStringLiteral("goods_id"), p.goods_id},
                      {QStringLiteral("price"), p.price},
                      {QStringLiteral("price2"), p.price2},
                      {QStringLiteral("from_time"), from},
                      {QStringLiteral("to_time"), to}};
    if (p.p_id == 0) {
        c_.exec(QStringLiteral("insert into goods_price(goods_id,price,price2,from_time,to_time)\r\n"
                               "values(:goods_id,:price,:price2,:from_time,:to_time)"),
                values);
        // The new id is written back into p, so the caller holds the stored period.
        p.p_id = c_.lastInsertRowId();
    } else {
        values.insert(QStringLiteral("p_id"), p.p_id);
        c_.exec(QStringLiteral("update goods_price set goods_id=:goods_id,price=:price,price2=:price2,"
                               "from_time=:from_time,\r\nto_time=:to_time where p_id=:p_id"),
                values);
        // An update that changes no row means the period was deleted meanwhile; the throw comes
        // before the commit.
        if (c_.changes() == 0)
            throw db::DbError(QStringLiteral("该时段价格已被删除"));
    }
    transaction.commit();
    return Refusal::None;
}

void PricePeriods::remove(qint64 p_id) {
    // An id with no row deletes nothing, and nothing here reports it.
    c_.exec(QStringLiteral("delete from goods_price where p_id=:p"), {{QStringLiteral("p"), p_id}});
}

} // namespace shop::console
