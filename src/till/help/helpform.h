// The help window "帮助": the till's keyboard map, with the shortcut labels of this till's
// settings, and a note on working from the keyboard.
#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QLabel;

namespace shop::till {

struct TillSettings;

struct HelpRow {
    QString function;
    QString keys;
};

// The fifteen rows in order: the first nine form the left pair of columns, the rest the right.
std::vector<HelpRow> helpRows(const TillSettings& settings);
inline constexpr int kHelpLeftRows = 9;
// The note under the keys.
QString helpNote();

class ThelpForm : public QDialog {
    Q_OBJECT
public:
    // Reads the settings file for the key labels.
    explicit ThelpForm(QWidget* parent);

    // The key texts shown, in the order of helpRows.
    QStringList shownKeys() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QLabel*> keyLabels_;
};

} // namespace shop::till
