// "确定" of the settings window on the real till window (the keys written in one replacement of
// the file, then read back and applied by the till) against one atomic write of the same file
// text: the file replacement is what both wait for.
//   build/bench/settings_save_bench [--benchmark_repetitions=N]
#include "db/shopsetup.h"
#include "platform/inifile.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "till/mainform.h"
#include "till/settings/settingform.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace shop;
using namespace shop::till;

namespace {

struct Till {
    QTemporaryDir dir{QStringLiteral("settings-bench-XXXXXX")};
    ui::RecordingSeam seam;
    std::unique_ptr<TDM> dm;
    TillSession session;
    std::unique_ptr<TmainForm> form;
    std::unique_ptr<TsettingForm> settings;

    Till() {
        if (!db::initShopFolder(dir.path(), false).ok)
            std::abort();
        setAppPath(dir.path());
        // A settings file as a till that has run a while has it.
        writeFileAtomically(TillSettings::filePath(),
                            "[cash]\nmaximized=0\nHeight=700\nWidth=990\nTop1=40\nLeft1=80\nprinter=小票机\n"
                            "logo=/srv/shop/logo.png\nQRcode=/srv/shop/qr.png\nguxian=0\ncom=0\n");
        dm = std::make_unique<TDM>(db::openShopDatabase(datFilePath()), false);
        form = std::make_unique<TmainForm>(*dm, session);
        form->ensureLayout();
        settings = std::make_unique<TsettingForm>(*form);
    }
};

// Made on first use and ended before the application is.
std::unique_ptr<Till> made;
Till& till() {
    if (!made)
        made = std::make_unique<Till>();
    return *made;
}

QByteArray fileText() {
    QFile f(TillSettings::filePath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void okInTheSettingsWindow(benchmark::State& state) {
    Till& t = till();
    for (auto _ : state) {
        // A switch changed each time, so that every press writes a new file.
        t.settings->mohuChk->toggle();
        t.settings->okBtnClick();
    }
}

void oneAtomicWriteOfTheSameText(benchmark::State& state) {
    Till& t = till();
    t.settings->okBtnClick();
    const QByteArray text = fileText();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeFileAtomically(TillSettings::filePath(), text));
}

} // namespace

BENCHMARK(okInTheSettingsWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(oneAtomicWriteOfTheSameText)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
