/*
 * Implements the label dialog over the barcode table. rows_ lists the waiting labels in a
 * read-only grid; the four edits and the add button insert labels through addLabels, and delete
 * and clear remove them. After each change the table is read again, or the empty marker is
 * updated. The preview runs prepareLabels through reader_ for the chosen layout and shows the
 * prepared report. addGoodsLabels lets other windows queue labels for goods rows, by default one
 * label per unit of stock.
 */
#include "console/labels/barcodeform.h"

#include "console/grid/datagrid.h"
#include "console/labels/labelsheet.h"
#include "console/shell/consoledm.h"
#include "db/messages.h"
#include "platform/uiseam.h"
#include "report/reportpreview.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace shop::console {

TbarcodeForm::TbarcodeForm(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), rows_(dm.connection(), QStringLiteral("barcodeTable")),
      reader_(dm.connection().path(), this) {
    setWindowTitle(QStringLiteral("条码打印"));
    rows_.setTable(QStringLiteral("barcode"));
    codeEdit = new QLineEdit(this);
    codeEdit->setMaxLength(40);
    nameEdit = new QLineEdit(this);
    nameEdit->setMaxLength(60);
    priceEdit = new QLineEdit(this);
    priceEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), priceEdit));
    countEdit = new QLineEdit(this);
    countEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), countEdit));
    // Codes print in capitals, as the scanners read them.
    connect(codeEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so its position is saved and restored to let typing
        // continue in the middle of a code.
        const int at = codeEdit->cursorPosition();
        codeEdit->setText(text.toUpper());
        codeEdit->setCursorPosition(at);
    });
    // Return and Enter in each of these edits are handled by eventFilter.
    for (QLineEdit* edit : {codeEdit, nameEdit, priceEdit, countEdit})
        edit->installEventFilter(this);

    addBtn = new QPushButton(QStringLiteral("增加待打印条码"), this);
    delBtn = new QPushButton(QStringLiteral("删除选中"), this);
    clearBtn = new QPushButton(QStringLiteral("清空表格"), this);
    previewBtn = new QPushButton(QStringLiteral("打印预览"), this);
    const char16_t* names[] = {u"4列*11行(48*24mm)", u"5列*15行(38*18mm)", u"6列*19行(30*14mm)"};
    for (int i = 0; i < 3; ++i)
        layouts[i] = new QRadioButton(QString::fromUtf16(names[i]), this);
    // The first sheet is chosen by default; previewClick turns button i into layout i+1.
    layouts[0]->setChecked(true);

    grid = new DataGrid(rows_,
                        {GridColumn{QStringLiteral("goods_No"), QStringLiteral("条码"), 150},
                         GridColumn{QStringLiteral("goods_Name"), QStringLiteral("名称"), 200},
                         GridColumn{QStringLiteral("price"), QStringLiteral("价格"), 90, QStringLiteral("￥#0.00")}},
                        this);
    // The grid only lists rows; deletion goes through deleteClick.
    grid->setReadOnly(true);
    emptyLbl = new QLabel(QStringLiteral("<无数据>"), this);
    // Plain text, so the angle brackets are not read as markup.
    emptyLbl->setTextFormat(Qt::PlainText);
    emptyLbl->setAlignment(Qt::AlignCenter);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("条码："), codeEdit);
    form->addRow(QStringLiteral("名称："), nameEdit);
    form->addRow(QStringLiteral("价格："), priceEdit);
    form->addRow(QStringLiteral("增加条数："), countEdit);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(addBtn);
    side->addWidget(delBtn);
    side->addWidget(clearBtn);
    for (QRadioButton* r : layouts)
        side->addWidget(r);
    side->addWidget(previewBtn);
    side->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(grid, 1);
    left->addWidget(emptyLbl);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(760, 480);

    connect(addBtn, &QPushButton::clicked, this, &TbarcodeForm::addClick);
    connect(delBtn, &QPushButton::clicked, this, &TbarcodeForm::deleteClick);
    connect(clearBtn, &QPushButton::clicked, this, &TbarcodeForm::clearClick);
    connect(previewBtn, &QPushButton::clicked, this, &TbarcodeForm::previewClick);
}

bool TbarcodeForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on to the next box, as in the till's forms.
            if (watched == countEdit)
                addBtn->setFocus();
            else
                focusNextChild();
            // Consuming the key keeps the dialog from handling it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TbarcodeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is read again each time the dialog is shown, so labels added by addGoodsLabels
    // meanwhile appear.
    reread();
}

void TbarcodeForm::reread() {
    try {
        rows_.refresh();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    // Updated even after a failed refresh, from whatever rows_ then holds.
    emptyLbl->setVisible(rows_.rowCount() == 0);
}

void TbarcodeForm::addClick() {
    bool whole = false;
    // toInt fails on empty text, so an empty count box warns too.
    const int count = countEdit->text().toInt(&whole);
    if (!whole || count <= 0) {
        ShowWarning(QStringLiteral("请输入增加条数"), this);
        countEdit->setFocus();
        return;
    }
    const QString code = codeEdit->text().trimmed();
    if (code.isEmpty()) {
        ShowWarning(QStringLiteral("请输入条码"), this);
        codeEdit->setFocus();
        return;
    }
    try {
        // An empty price box parses to 0; the name may be empty.
        addLabels(dm_.connection(), code, nameEdit->text().trimmed(), priceEdit->text().toDouble(), count);
    } catch (const db::DbError& e) {
        // Nothing was added; the boxes keep what was typed.
        ShowError(e.message(), this);
        return;
    }
    // The boxes are cleared only after the insert succeeded.
    reread();
    for (QLineEdit* edit : {codeEdit, nameEdit, priceEdit, countEdit})
        edit->clear();
    codeEdit->setFocus();
}

void TbarcodeForm::deleteClick() {
    // -1 means no row is current, so there is nothing to delete.
    if (rows_.current() < 0)
        return;
    try {
        // The one row by its rowid, not every row that looks the same.
        rows_.remove();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    emptyLbl->setVisible(rows_.rowCount() == 0);
}

void TbarcodeForm::clearClick() {
    try {
        // Removes every waiting label; reread then shows the empty table and its marker.
        dm_.connection().exec(QStringLiteral("delete from barcode"));
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    reread();
}

void TbarcodeForm::previewClick() {
    // Starts at 1, so the first sheet is used if no button reports being checked.
    int layout = 1;
    for (int i = 0; i < 3; ++i)
        if (layouts[i]->isChecked())
            layout = i + 1;
    // layout is captured by value for the function that reads and prepares; the second function
    // receives the result, where a missing report means error explains why. Refused codes are
    // listed as a warning, and the preview still opens.
    reader_.read<PreparedLabels>([layout](db::Connection& c) { return prepareLabels(c, layout); },
                                 [this](PreparedLabels prepared) {
                                     if (!prepared.report) {
                                         ShowError(prepared.error, this);
                                         return;
                                     }
                                     if (!prepared.report->refusedCodes.isEmpty())
                                         ShowWarning(QStringLiteral("以下条码无法打印成条形码：") +
                                                         prepared.report->refusedCodes.join(QStringLiteral("、")),
                                                     this);
                                     report::showReportPreview(std::move(*prepared.report), this);
                                 });
}

void addGoodsLabels(db::Connection& connection, const std::vector<GoodsLabel>& goods, QWidget* parent) {
    for (const GoodsLabel& item : goods) {
        // Each item starts from its stock, e.g. 2.5 gives 2 and 3.5 gives 4.
        int count = labelsForStock(item.stock);
        if (goods.size() == 1) {
            const std::optional<QString> answer =
                ui::seam().inputText(parent, QStringLiteral("加入到待打印条码中 "),
                                     QStringLiteral("请输入打印条数：            "), QString::number(count), false);
            // Cancelling keeps the stock count; an answer that is not whole or lies outside 0 to
            // 10000 stops before anything is added.
            if (answer) {
                bool whole = false;
                count = answer->trimmed().toInt(&whole);
                if (!whole || count < 0 || count > 10000) {
                    ShowWarning(QStringLiteral("数量输入不正确，请返回"), parent);
                    return;
                }
            }
        }
        try {
            // A failure stops the loop; items added before it stay added, since each addLabels
            // call commits on its own.
            addLabels(connection, item.barcode, item.name, item.price, count);
        } catch (const db::DbError& e) {
            ShowError(e.message(), parent);
            return;
        }
    }
    // Shown even when every count was 0 and nothing was inserted.
    ShowNotice(QStringLiteral("已添加到待打印条码中，请在“条码打印”中打印出来"), parent);
}

} // namespace shop::console
