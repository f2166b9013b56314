#include "db/csvtable.h"

#include "db/csv.h"

namespace shop::db {

QByteArray exportCsvTable(Connection& connection, const QStringList& columns, const QString& table,
                          const QString& orderBy) {
    QString text = csvLine(columns);
    Query q(connection);
    q.setSql(QStringLiteral("select %1 from %2 order by %3").arg(columns.join(u','), table, orderBy));
    q.open();
    QStringList cells;
    for (; !q.eof(); q.next()) {
        cells.clear();
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                cells.append(QString());
            else if (v.typeId() == QMetaType::Double)
                cells.append(QString::number(v.toDouble(), 'g', 15));
            else
                cells.append(v.toString());
        }
        text += csvLine(cells);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace shop::db
