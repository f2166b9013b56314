// "积分设置": the points-to-discount tiers, the points switches with the holiday period, and
// the card levels.
#pragma once

#include "db/connection.h"

#include <QDialog>

#include <array>
#include <memory>

// Forward declarations are enough because the header holds only pointers to these widgets.
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace shop::console {

// The grid classes are only declared here; `levels_` is a `unique_ptr`, which is why the
// destructor is defined out of line.
class Dataset;
class DataGrid;

class TjifenSetForm : public QDialog {
    Q_OBJECT
public:
    TjifenSetForm(db::Connection& connection, QWidget* parent = nullptr);
    ~TjifenSetForm() override;

    QCheckBox* policyBox;
    QGroupBox* tiersBox;
    // The entries with the same index form one tier row: its points threshold and its percent.
    std::array<QLineEdit*, 4> pointsEdits{};
    std::array<QLineEdit*, 4> percentEdits{};
    QPushButton* saveTiersBtn;
    QCheckBox* holidayBox;
    QCheckBox* birthdayBox;
    QGroupBox* holidayGroup;
    QDateEdit* fromEdit;
    QDateEdit* toEdit;
    QGroupBox* levelsBox;
    DataGrid* levelGrid;
    QPushButton* addLevelBtn;
    QPushButton* deleteLevelBtn;
    QPushButton* saveLevelBtn;
    QPushButton* cancelLevelBtn;
    QPushButton* okBtn;

    // These are the handlers of the save-tiers button and OK; they can also be called directly.
    void saveTiersBtnClick();
    void okBtnClick();

private:
    void load();
    void levelAction(const std::function<void()>& action);

    // Held by reference, so the connection must outlive the dialog.
    db::Connection& connection_;
    // Owns the level dataset that `levelGrid` displays and edits.
    std::unique_ptr<Dataset> levels_;
};

} // namespace shop::console
