/*
 * Keeps datasets in the order they were added and finds datasets and fields by name regardless of
 * letter case; the first match wins.
 */
#include "report/reportdata.h"

namespace shop::report {

int ReportDataset::field(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ReportData::add(ReportDataset dataset) {
    for (ReportDataset& d : datasets_) {
        if (d.name.compare(dataset.name, Qt::CaseInsensitive) == 0) {
            // Adding a name that is already there, in any casing, replaces that dataset in its own
            // place.
            d = std::move(dataset);
            return;
        }
    }
    datasets_.push_back(std::move(dataset));
}

const ReportDataset* ReportData::dataset(const QString& name) const {
    for (const ReportDataset& d : datasets_)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

} // namespace shop::report
