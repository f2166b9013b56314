// The till's settings file read with values a hand-edited or damaged file may hold.
#include "platform/inifile.h"
#include "till/tillsettings.h"
#include "till/tillstyle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QColor>

#include <climits>
#include <functional>

using namespace shop;
using namespace shop::till;

namespace {

// Tests that TillSettings::load turns a [cash] section with missing, out-of-range or unreadable
// values into usable settings, and that the till's style sheet wraps any hue around the colour
// wheel. loadFrom writes the given lines under a [cash] header into a temporary file and loads it.
// The table test then runs one check per case against the loaded settings. The directory and file
// are removed when loadFrom returns, after load has read them.
TillSettings loadFrom(const QByteArray& lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tillbrook.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[cash]\n" + lines);
    file.close();
    return TillSettings::load(IniFile(path));
}

} // namespace

TEST(TillSettingsFile, NumbersAreBroughtIntoTheirRanges) {
    const struct {
        const char* lines;
        std::function<void(const TillSettings&)> check;
    } cases[] = {
        {"",
         [](const TillSettings& t) {
             // An empty section gives every default; places with no value stay unset rather than
             // 0.
             EXPECT_EQ(t.color, 0);
             EXPECT_EQ(t.width, 990);
             EXPECT_EQ(t.height, 700);
             EXPECT_EQ(t.left1, std::nullopt);
             EXPECT_EQ(t.top1, std::nullopt);
             EXPECT_EQ(t.iconTop, 50);
             EXPECT_EQ(t.iconLeft, std::nullopt);
             EXPECT_EQ(t.bianju, 3);
             EXPECT_EQ(t.morethan, 100);
             EXPECT_EQ(t.dazheK, 109);
         }},
        {"color=2147483647\n", [](const TillSettings& t) { EXPECT_EQ(t.color, 255); }},
        {"color=-2147483648\n", [](const TillSettings& t) { EXPECT_EQ(t.color, 0); }},
        {"color=175\n", [](const TillSettings& t) { EXPECT_EQ(t.color, 175); }},
        {"width=2147483647\nHeight=-3\n",
         [](const TillSettings& t) {
             // Size is clamped to 1..32767, and key names match whatever their case.
             EXPECT_EQ(t.width, 32767);
             EXPECT_EQ(t.height, 1);
         }},
        {"left1=99999999\ntop1=-99999999\n",
         [](const TillSettings& t) {
             // Window places are clamped to the signed 16-bit range, -32768..32767.
             EXPECT_EQ(t.left1, 32767);
             EXPECT_EQ(t.top1, -32768);
         }},
        // A window on a screen left of the primary one has a negative place: it is a place.
        {"Left1=-1\nTOP1=0\n",
         [](const TillSettings& t) {
             EXPECT_EQ(t.left1, -1);
             EXPECT_EQ(t.top1, 0);
         }},
        {"left1=abc\ntop1=\n",
         [](const TillSettings& t) {
             // Text that is not a number, or an empty value, leaves a place unset.
             EXPECT_EQ(t.left1, std::nullopt);
             EXPECT_EQ(t.top1, std::nullopt);
         }},
        {"left=-40000\ntop=x\n",
         [](const TillSettings& t) {
             // The keys left and top set the icon place; an unreadable top keeps the default of
             // 50.
             EXPECT_EQ(t.iconLeft, -32768);
             EXPECT_EQ(t.iconTop, 50);
         }},
        {"dazheK=1000\njifenK=-1\nshuliangK=F7\n",
         [](const TillSettings& t) {
             // A key code out of range, negative or not a number becomes 255, not its default.
             EXPECT_EQ(t.dazheK, 255);
             EXPECT_EQ(t.jifenK, 255);
             EXPECT_EQ(t.shuliangK, 255);
         }},
        {"dazheK=117\n", [](const TillSettings& t) { EXPECT_EQ(t.dazheK, 117); }},
        {"print=7\npaper=-1\nbianju=1000\ncom=99999\nmorethan=99999999\n",
         [](const TillSettings& t) {
             // Each value is clamped to its own range: print to 0..2, paper to at least 0, bianju
             // to 0..20, com to 255 and morethan to 10000.
             EXPECT_EQ(t.print, 2);
             EXPECT_EQ(t.paper, 0);
             EXPECT_EQ(t.bianju, 20);
             EXPECT_EQ(t.com, 255);
             EXPECT_EQ(t.morethan, 10000);
         }},
        {"print=1\npaper=1\nbianju=0\ncom=3\nmorethan=0\n",
         [](const TillSettings& t) {
             // The lower ends, 0 for bianju and morethan, are kept as given.
             EXPECT_EQ(t.print, 1);
             EXPECT_EQ(t.paper, 1);
             EXPECT_EQ(t.bianju, 0);
             EXPECT_EQ(t.com, 3);
             EXPECT_EQ(t.morethan, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        c.check(loadFrom(c.lines));
    }
}

TEST(TillStyle, AnyHueTurnsTheColourWheel) {
    // Any hue is reduced modulo 360 into 0..359: INT_MAX gives 127 and INT_MIN gives -128 + 360 =
    // 232.
    EXPECT_EQ(tillStyleSheet(INT_MAX), tillStyleSheet(INT_MAX % 360));
    EXPECT_EQ(tillStyleSheet(INT_MIN), tillStyleSheet(INT_MIN % 360 + 360));
    EXPECT_EQ(tillStyleSheet(-30), tillStyleSheet(330));
    EXPECT_EQ(tillStyleSheet(360), tillStyleSheet(0));
    EXPECT_NE(tillStyleSheet(0), tillStyleSheet(180));
    // The base colour starts as a calm blue at hue 210.
    EXPECT_TRUE(tillStyleSheet(0).contains(QColor::fromHsv(210, 90, 235).name()));
    // The setting adds to the base hue, so 210 + 150 = 360 wraps to 0.
    EXPECT_TRUE(tillStyleSheet(150).contains(QColor::fromHsv(0, 90, 235).name()));
}
