// The user page "用户管理": the accounts with their rights, and the boxes to add, change and
// delete them. At least one user with full rights always stays.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class DataGrid;
class Dataset;

class SellerPage : public QWidget {
    Q_OBJECT
public:
    // `seller`: the data module's table view of the accounts.
    explicit SellerPage(Dataset& seller, QWidget* parent = nullptr);

    DataGrid* DBGridEh3;
    QGroupBox* sellerBox;
    QLabel* sellerLbl;
    QLineEdit* sellerEdit;
    QLineEdit* passEdit;
    QLineEdit* pass2Edit;
    QComboBox* adminCbx;
    QPushButton* addsellerBtn;
    QPushButton* saveBtn;
    QPushButton* deleteBtn;

    void addsellerBtnClick();
    void cxButton4Click(); // 保存
    void cxButton5Click(); // 删除

private:
    void showCurrent(int row);

    Dataset& seller_;
};

} // namespace shop::console
