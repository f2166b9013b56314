// The notice "数据库升级中..." shown while an older shop file is brought up to date at start-up.
#pragma once

#include <QDialog>

class QLabel;

namespace shop::console {

class TdbupdateForm : public QDialog {
    Q_OBJECT
public:
    explicit TdbupdateForm(QWidget* parent = nullptr);

    // Shows the notice centred on the screen and lets it paint; the work that follows runs
    // while it stands there, and it goes when the notice is destroyed.
    void showOnce();

    QLabel* label;
};

} // namespace shop::console
