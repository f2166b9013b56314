/*
 * Builds the help dialog that lists the till's keys. helpRows pairs each function with its key
 * text, taking the first three keys from the till settings file. ThelpForm lays these out in two
 * column pairs under bold headings, adds a wrapped note, fixes the window size and closes on
 * Escape, Return or Enter.
 */
#include "till/help/helpform.h"

#include "platform/inifile.h"
#include "till/tillsettings.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace shop::till {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

std::vector<HelpRow> helpRows(const TillSettings& s) {
    // The quantity, discount and points keys come from the settings, each followed by the fixed
    // F-key that also works.
    return {{QStringLiteral("更改数量"), s.shuliang + QStringLiteral(" 或F7")},
            {QStringLiteral("整单折扣"), s.dazhe + QStringLiteral(" 或F6")},
            {QStringLiteral("会员积分"), s.jifen + QStringLiteral(" 或F8")},
            {QStringLiteral("删除商品"), QStringLiteral("Delete")},
            {QStringLiteral("销售挂单"), QStringLiteral("F11")},
            {QStringLiteral("销售取单"), QStringLiteral("F12")},
            {QStringLiteral("弹开钱箱"), QStringLiteral("Insert")},
            {QStringLiteral("打印小票"), QStringLiteral("PageDown")},
            {QStringLiteral("打开帮助"), QStringLiteral("F1")},
            {QStringLiteral("生日提醒"), QStringLiteral("F2")},
            {QStringLiteral("单品打折"), QStringLiteral("/")},
            {QStringLiteral("商品查询"), QStringLiteral("F3")},
            {QStringLiteral("日统计表"), QStringLiteral("F4")},
            {QStringLiteral("销售提成"), QStringLiteral("F5")},
            {QStringLiteral("窗口隐藏"), QStringLiteral("F9")}};
}

QString helpNote() {
    return QStringLiteral(
        "收银台操作提示：\r\n使用键盘操作更快捷方便，在每一个操作步骤按下回车键可根据收银流程自动进入下一个操作步骤。");
}

ThelpForm::ThelpForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ThelpForm"));
    setWindowTitle(QStringLiteral("帮助"));

    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(18);
    keys->setVerticalSpacing(4);
    // Row 0 carries the headings for both pairs; columns 0 and 1 are the left pair, 2 and 3 the
    // right.
    for (int pair = 0; pair < 2; ++pair) {
        keys->addWidget(heading(QStringLiteral("功能"), this), 0, pair * 2);
        keys->addWidget(heading(QStringLiteral("操作键/快捷键"), this), 0, pair * 2 + 1);
    }
    // The divider spans all four columns in row 1, so item rows start at 2.
    keys->addWidget(divider(this), 1, 0, 1, 4);
    const std::vector<HelpRow> rows = helpRows(TillSettings::load(IniFile(TillSettings::filePath())));
    for (int i = 0; i < int(rows.size()); ++i) {
        // The first kHelpLeftRows items fill the left pair from row 2 down; item number
        // kHelpLeftRows starts the right pair again at row 2, column 2.
        const int pair = i < kHelpLeftRows ? 0 : 1;
        const int row = 2 + (pair == 0 ? i : i - kHelpLeftRows);
        keys->addWidget(new QLabel(rows[size_t(i)].function, this), row, pair * 2);
        auto* key = new QLabel(rows[size_t(i)].keys, this);
        key->setStyleSheet(QStringLiteral("color: #1d4f91;"));
        keys->addWidget(key, row, pair * 2 + 1);
        // keyLabels_ keeps the key labels in helpRows order for shownKeys.
        keyLabels_.push_back(key);
    }
    // helpNote ends its lines with a carriage return and line feed; the label gets a bare line
    // feed instead.
    auto* note = new QLabel(QString(helpNote()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);

    auto* root = new QVBoxLayout(this);
    root->addLayout(keys);
    root->addWidget(divider(this));
    root->addWidget(note);
    root->addStretch();
    // Its designed size, larger only where the text needs it.
    const int width = std::max(497, root->minimumSize().width());
    // The note wraps, so its height depends on the width; the height is computed for the chosen
    // width, which is at least 497, and the window is at least 361 high.
    const int height = root->hasHeightForWidth() ? root->totalHeightForWidth(width) : root->sizeHint().height();
    setFixedSize(width, std::max(361, height));
}

QStringList ThelpForm::shownKeys() const {
    QStringList texts;
    for (const QLabel* label : keyLabels_)
        texts.append(label->text());
    return texts;
}

void ThelpForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // All three keys accept the dialog, so even Escape ends with Accepted rather than
        // Rejected.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace shop::till
