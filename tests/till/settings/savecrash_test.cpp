// A till killed while it saves its settings or the receipt template leaves the old file or the
// new one, whole. Each round forks a child that saves over and over, alternating two versions,
// and kills it with SIGKILL at a moment that moves through the writing.
#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "till/receipt/receipttemplate.h"
#include "till/settings/settingsfile.h"
#include "till/settings/templateedit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace shop;
using namespace shop::till;

namespace {

constexpr int kRounds = 24;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs `save` (given the round's turn, 0 or 1) in a child until it is killed after `delay`.
void saveUntilKilled(const std::function<void(int)>& save, std::chrono::microseconds delay) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int turn = 1;; turn ^= 1)
            save(turn);
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

std::chrono::microseconds delayOf(int round) {
    // From at once to 23 ms, in steps that do not line up with one save.
    return std::chrono::microseconds(round * 997);
}

} // namespace

TEST(SaveCrash, SettingsFileIsTheOldOrTheNewWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tillbrook.ini"));
    // A file with many lines of its own makes each save long enough to be caught in the middle.
    QByteArray others = "[cash]\nWidth=800\n\n[notes]\n";
    for (int i = 0; i < 20000; ++i)
        others += "note" + QByteArray::number(i) + "=kept as it was " + QByteArray::number(i * 7) + '\n';
    TillSettings versions[2];
    versions[0].printer = QStringLiteral("旧打印机");
    versions[1].printer = QStringLiteral("新打印机");
    versions[1].dayin = true;
    versions[1].dazhe = QStringLiteral("F9");
    versions[1].dazheK = 120;
    QByteArray whole[2];
    for (int v = 0; v < 2; ++v) {
        ASSERT_TRUE(writeFileAtomically(path, others));
        IniFile ini(path);
        ASSERT_TRUE(writeSettingsWindowKeys(ini, versions[v]));
        whole[v] = fileBytes(path);
    }
    ASSERT_NE(whole[0], whole[1]);

    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(writeFileAtomically(path, whole[0]));
        saveUntilKilled(
            [&](int turn) {
                IniFile ini(path);
                writeSettingsWindowKeys(ini, versions[turn]);
            },
            delayOf(round));
        const QByteArray after = fileBytes(path);
        ASSERT_TRUE(after == whole[0] || after == whole[1]) << "round " << round << ": " << after.size() << " bytes";
    }
}

TEST(SaveCrash, TemplateFileIsTheOldOrTheNewWhole) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString path = QDir(folder).filePath(ReceiptTemplate::fileName());
    QString texts[2];
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < 30000; ++i)
            texts[v] += QStringLiteral("第%1行 [spmc] [spsl] 版本%2\n").arg(i).arg(v);
    QByteArray whole[2];
    for (int v = 0; v < 2; ++v) {
        ASSERT_TRUE(saveReceiptTemplate(folder, texts[v]));
        whole[v] = fileBytes(path);
    }
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(saveReceiptTemplate(folder, texts[0]));
        saveUntilKilled([&](int turn) { saveReceiptTemplate(folder, texts[turn]); }, delayOf(round));
        const QByteArray after = fileBytes(path);
        ASSERT_TRUE(after == whole[0] || after == whole[1]) << "round " << round << ": " << after.size() << " bytes";
    }
}
