// The full-screen background behind the till: a frameless window over the whole screen, below
// every other window, taking no input, with a picture tiled from its top-left corner (a plain
// window when the picture file is missing).
#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace shop::till {

class BackgroundWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundWindow(const QString& picture);

    // The picture file tiled; read again only when another file is named or the file was changed.
    void setPicture(const QString& path);
    const QString& picture() const { return path_; }
    bool hasPicture() const { return !tile_.isNull(); }

    // Covers the primary screen and shows itself below the other windows.
    void showOverScreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QDateTime modified_;
    QPixmap tile_;
};

// The picture of the `pic` setting: the file it names, or "bg.bmp" in `folder` when it is empty.
QString backgroundPicture(const QString& pic, const QString& folder);

} // namespace shop::till
