// The footer line under a grid: one cell per column, kept under its column as columns are
// resized or the grid scrolls sideways.
#pragma once

#include <QStringList>
#include <QWidget>

class QTableView;

namespace shop::console {

class FooterBar : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(QTableView* view, QWidget* parent = nullptr);

    void setTexts(const QStringList& texts);
    const QStringList& texts() const { return texts_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* view_;
    QStringList texts_;
};

} // namespace shop::console
