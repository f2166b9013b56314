/*
 * Shows one picture tiled over a borderless window sized to the primary screen and kept below the
 * till's other windows. setPicture decodes the file once into a pixmap, and painting only draws
 * from that pixmap. A file that cannot be read leaves the pixmap empty, and painting then fills
 * with the palette's window colour.
 */
#include "till/settings/backgroundwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace shop::till {

QString backgroundPicture(const QString& pic, const QString& folder) {
    // A blank setting gives "bg.bmp" in the folder; otherwise the setting's text is used with its
    // spaces trimmed.
    return pic.trimmed().isEmpty() ? QDir(folder).filePath(QStringLiteral("bg.bmp")) : pic.trimmed();
}

BackgroundWindow::BackgroundWindow(const QString& picture)
    : QWidget(nullptr,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("BackgroundWindow"));
    // A desktop window to the window manager: kept below every other window and out of the task bar.
    setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    setPicture(picture);
}

void BackgroundWindow::setPicture(const QString& path) {
    const QDateTime modified = QFileInfo(path).lastModified();
    // Reading is skipped only for the same path with the same modification time. A missing file
    // has a null time, so it is tried again on every call and is picked up once it appears.
    if (path == path_ && modified == modified_ && !modified_.isNull())
        return;
    path_ = path;
    modified_ = modified;
    QImageReader reader(path);
    // The reader turns the image by the orientation stored in the file.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    tile_ = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    update();
}

void BackgroundWindow::showOverScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    show();
    // Lowered after showing, so the window goes beneath the windows that are already open.
    lower();
}

void BackgroundWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (tile_.isNull()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    // Tiled from the window's top-left corner, whatever part is repainted.
    painter.drawTiledPixmap(rect(), tile_);
}

} // namespace shop::till
