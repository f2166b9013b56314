// The birthday reminder "会员生日提醒": the members whose birthday is today and, on the second
// tab, tomorrow, and a birthday SMS to today's members from an editable text.
#pragma once

#include "till/birthdays/birthdaylist.h"

#include <QDialog>

#include <memory>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace shop::till {

class CloudCalls;
class TextGrid;
class TmainForm;

class TbirthRemindForm : public QDialog {
    Q_OBJECT
public:
    explicit TbirthRemindForm(TmainForm& main);
    ~TbirthRemindForm() override;

    QTabWidget* pages;
    TextGrid* todayGrid;    // "今天过生日的会员"
    TextGrid* tomorrowGrid; // "明天过生日的会员"
    QPlainTextEdit* smsMemo;
    QPushButton* sendBtn; // "发送"
    QPushButton* okBtn;   // "确定"

    // The members shown on each tab.
    const std::vector<BirthdayMember>& today() const { return today_; }
    const std::vector<BirthdayMember>& tomorrow() const { return tomorrow_; }

    // "发送": the birthday SMS to today's members.
    void sendBtnClick();
    // Leaving the memo keeps its text in "生日短信.txt".
    void saveMemo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void fill(TextGrid* grid, const std::vector<BirthdayMember>& members);

    TmainForm& main_;
    std::shared_ptr<CloudCalls> calls_;
    BirthdayTexts tomorrowTexts_;
    std::vector<BirthdayMember> today_;
    std::vector<BirthdayMember> tomorrow_;
    QString savedMemo_;
};

} // namespace shop::till
