// The background window behind the till: the picture tiled from the top-left corner, a plain
// window without one, and the till that starts with it.
#include "platform/shopfolder.h"
#include "settingswindow.h"
#include "till/settings/backgroundwindow.h"

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

namespace {

// A 3 × 2 tile whose every pixel differs, so that a shifted or scaled tiling shows.
QImage tile() {
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                            qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, colours[y * 3 + x]);
    return image;
}

QImage shown(BackgroundWindow& window, QSize size) {
    window.resize(size);
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(BackgroundWindow, ThePictureIsTiledFromTheTopLeftCorner) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.bmp"));
    ASSERT_TRUE(tile().save(path));
    BackgroundWindow window(path);
    ASSERT_TRUE(window.hasPicture());
    const QImage image = shown(window, QSize(10, 7));
    ASSERT_EQ(image.size(), QSize(10, 7));
    const QImage t = tile();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), t.pixel(x % 3, y % 2)) << x << "," << y;
}

TEST(BackgroundWindow, WithoutThePictureItIsPlainAndANewPictureIsTiledAtOnce) {
    QTemporaryDir dir;
    BackgroundWindow window(dir.filePath(QStringLiteral("missing.bmp")));
    EXPECT_FALSE(window.hasPicture());
    const QImage plain = shown(window, QSize(8, 8));
    const QRgb first = plain.pixel(0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(plain.pixel(x, y), first) << x << "," << y;

    const QString path = dir.filePath(QStringLiteral("new.png"));
    ASSERT_TRUE(tile().save(path));
    window.setPicture(path);
    EXPECT_EQ(shown(window, QSize(8, 8)).pixel(4, 3), tile().pixel(1, 1));
    // The same file changed on disk is read again; the same file unchanged is not.
    QImage green(2, 2, QImage::Format_RGB32);
    green.fill(qRgb(0, 128, 0));
    ASSERT_TRUE(green.save(path));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    window.setPicture(path);
    EXPECT_EQ(shown(window, QSize(8, 8)).pixel(5, 5), qRgb(0, 128, 0));
}

TEST(BackgroundWindow, TheDefaultPictureIsTheShopFoldersBgBmp) {
    EXPECT_EQ(backgroundPicture(QString(), QStringLiteral("/shop/")), QStringLiteral("/shop/bg.bmp"));
    EXPECT_EQ(backgroundPicture(QStringLiteral("/pics/wood.jpg"), QStringLiteral("/shop/")),
              QStringLiteral("/pics/wood.jpg"));
}

namespace {
class BackgroundStart : public test::SettingsWindow {};
} // namespace

TEST_F(BackgroundStart, TheTillStartsOverTheShippedBackgroundBelowEveryWindow) {
    startWith("beijing=1\n");
    BackgroundWindow* background = form().backgroundWindow();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->isVisible());
    EXPECT_FALSE(background->isEnabled());
    EXPECT_EQ(background->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(background->windowFlags() & Qt::WindowStaysOnBottomHint);
    // A new shop folder has the shipped tile.
    EXPECT_EQ(background->picture(), QDir(AppPath()).filePath(QStringLiteral("bg.bmp")));
    EXPECT_TRUE(background->hasPicture());
    // The cashier's keys go to the till, never to the background.
    EXPECT_EQ(QApplication::activeWindow(), &form());
}
