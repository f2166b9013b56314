/*
 * Paints a footer line that follows a table view's horizontal header. The constructor repaints on
 * section resizes and moves and on sideways scrolling. Each repaint reads the header's current
 * positions, so setTexts() only stores the texts.
 */
#include "console/grid/footerbar.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace shop::console {

FooterBar::FooterBar(QTableView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto follow = [this] { update(); };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, follow);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
}

void FooterBar::setTexts(const QStringList& texts) {
    // Equal texts skip the repaint, so callers may set them on every change.
    if (texts == texts_)
        return;
    texts_ = texts;
    update();
}

QSize FooterBar::sizeHint() const {
    // One line of text with 4 pixels above and below it.
    return {100, fontMetrics().height() + 8};
}

void FooterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    painter.drawLine(rect().topLeft(), rect().topRight());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().windowText().color());
    const QHeaderView* header = view_->horizontalHeader();
    // Columns start where the view's cells start: after its frame and its row header.
    const int origin =
        view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    // The clip keeps columns scrolled partly out of sight from drawing over the frame or the row
    // header.
    painter.setClipRect(QRect(origin, 0, view_->viewport()->width(), height()));
    // texts_ is indexed by logical column, and sectionViewportPosition gives where that column now
    // stands, moved and scrolled, so each text follows its column.
    for (int column = 0; column < texts_.size() && column < header->count(); ++column) {
        if (texts_[column].isEmpty() || header->isSectionHidden(column))
            continue;
        // 3 pixels of padding on each side; a text too long for the column is cut with an
        // ellipsis.
        const QRect cell(origin + header->sectionViewportPosition(column) + 3, 0, header->sectionSize(column) - 6,
                         height());
        painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(texts_[column], Qt::ElideRight, cell.width()));
    }
}

} // namespace shop::console
