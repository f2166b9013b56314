// The receipt template window ("打印模板"): the template as text, a preview of the receipt it
// prints for a sample sale, and saving it for the next receipts.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shop::till {

class TmainForm;

class TmubanForm : public QDialog {
    Q_OBJECT
public:
    TmubanForm(TmainForm& main, QWidget* parent);

    QPlainTextEdit* mubanMemo;   // "模板:"
    QPlainTextEdit* previewMemo; // "效果预览:", read-only
    QPushButton* previewBtn;     // "预览"
    QPushButton* saveBtn;        // "保存"
    QLabel* noteLbl;

    void previewBtnClick();
    // Writes the template and gives it to the till for the next receipt; a failed write is told
    // and changes nothing.
    void saveBtnClick();

private:
    TmainForm& main_;
};

} // namespace shop::till
