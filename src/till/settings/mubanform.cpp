/*
 * A dialog for editing the receipt template beside a preview of it. The constructor loads the
 * template text into the left memo. "预览" fills the read-only right memo with the memo's current
 * text rendered with the receipt title, welcome text, cashier name, extra text and the current
 * time, and it saves nothing. "保存" writes the text to disk, and only when the write succeeds does
 * it reload the template from the file into the main form.
 */
#include "till/settings/mubanform.h"

#include "db/messages.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "till/mainform.h"
#include "till/receipt/receipttemplate.h"
#include "till/settings/templateedit.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace shop::till {

namespace {

// Receipt columns line up only in a font whose CJK characters are two Latin ones wide.
QFont columnFont() {
    QFont font;
    // The families are tried in order, with the generic monospace family last; the size is fixed
    // in pixels, not points.
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("WenQuanYi Zen Hei Mono"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("SimSun"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(14);
    return font;
}

QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFont(columnFont());
    // No wrapping, so each template line stays one line on screen. Tab moves the focus instead of
    // typing a tab.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setTabChangesFocus(true);
    edit->setMinimumSize(360, 460);
    return edit;
}

} // namespace

TmubanForm::TmubanForm(TmainForm& main, QWidget* parent) : QDialog(parent), main_(main) {
    setObjectName(QStringLiteral("TmubanForm"));
    setWindowTitle(QStringLiteral("打印模板"));
    mubanMemo = memo(this, "mubanMemo");
    previewMemo = memo(this, "previewMemo");
    previewMemo->setReadOnly(true);
    previewBtn = new QPushButton(QStringLiteral("预览"), this);
    previewBtn->setObjectName(QStringLiteral("previewBtn"));
    // Neither button becomes the default when it takes the focus, so Enter does not press it.
    previewBtn->setAutoDefault(false);
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    saveBtn->setObjectName(QStringLiteral("saveBtn"));
    saveBtn->setAutoDefault(false);
    noteLbl = new QLabel(
        QStringLiteral(
            "说明:不需要打印的项目可以删除，[]外的文字是固定打印文字，可以根据需要更改为其他文字或其他语言。"),
        this);
    noteLbl->setObjectName(QStringLiteral("noteLbl"));
    // On one line: the window is made wide enough for it (a wrapped label is given the height of
    // one line by the dialog's layout and runs over the memos).

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("模板:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("效果预览:"), this), 0, 1);
    grid->addWidget(mubanMemo, 1, 0);
    grid->addWidget(previewMemo, 1, 1);
    grid->addWidget(noteLbl, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(previewBtn);
    buttons->addWidget(saveBtn);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // The template is read only when the dialog opens; later changes to the file are not shown.
    mubanMemo->setPlainText(templateForEditing(AppPath()));
    connect(previewBtn, &QPushButton::clicked, this, &TmubanForm::previewBtnClick);
    connect(saveBtn, &QPushButton::clicked, this, &TmubanForm::saveBtnClick);
    mubanMemo->setFocus();
}

void TmubanForm::previewBtnClick() {
    PreviewContext context;
    context.title = main_.names().receiptTitle;
    context.welcome = main_.names().receiptWelcome;
    context.cashier = main_.session().CashierName;
    context.extraText = loadExtraText(AppPath());
    // The time is taken at each press, so every preview shows the time at that moment.
    context.now = Clock::now();
    previewMemo->setPlainText(previewReceipt(mubanMemo->toPlainText(), context));
}

void TmubanForm::saveBtnClick() {
    const QString text = mubanMemo->toPlainText();
    // On failure the message names the file as the app folder joined with the template's file
    // name, and the main form keeps its old template.
    if (!saveReceiptTemplate(AppPath(), text)) {
        ShowError(QStringLiteral("打印模板文件%1无法写入，模板没有保存。请检查磁盘空间和文件权限。")
                      .arg(QDir::toNativeSeparators(AppPath() + ReceiptTemplate::fileName())),
                  this);
        return;
    }
    // The main form takes the text read back from the file rather than the memo's text, so it
    // holds what a later load would give.
    main_.receiptTemplateText = ReceiptTemplate::load(AppPath()).text();
    ShowNotice(QStringLiteral("打印模板已保存。"), this);
}

} // namespace shop::till
