// "会员消费记录": the lines a member bought, from the member's receipts.
#pragma once

#include "db/connection.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace shop::console {

class Dataset;
class DataGrid;

// The statement of the window: the card's receipts through their card index, joined to their
// lines, in line order.
QString memberHistorySql();

class TmemviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TmemviewForm(db::Connection& connection, QWidget* parent = nullptr);
    ~TmemviewForm() override;

    void showMember(const QString& cardId, const QString& name, const QString& level, double addup);

    QLabel* headerLbl;
    DataGrid* historyGrid;
    QPushButton* okBtn;

private:
    std::unique_ptr<Dataset> lines_;
};

} // namespace shop::console
