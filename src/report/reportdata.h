// What a report is prepared from: named datasets (rows read beforehand, so that nothing waits
// on the file while the report is laid out), the program's variables and named pictures.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace shop::report {

struct ReportDataset {
    QString name;
    QStringList fields;
    std::vector<QVariantList> rows;
    // The index of `field` without regard to letter case; -1 when there is none.
    int field(const QString& name) const;
};

class ReportData {
public:
    void add(ReportDataset dataset);
    const ReportDataset* dataset(const QString& name) const;

    // The value of a field in the row the layout stands on, for variables that depend on it.
    using CurrentValue = std::function<QVariant(const QString& dataset, const QString& field)>;
    // Answers a variable (its name in lower case); an invalid value for names it does not know.
    using Variables = std::function<QVariant(const QString& name, const CurrentValue& current)>;
    Variables variables;

    // Pictures by name; a picture item whose name is missing is left out.
    QHash<QString, QImage> pictures;

private:
    std::vector<ReportDataset> datasets_;
};

} // namespace shop::report
