// A pole-display frame through com_send against a raw write(2) of the same bytes on the same
// pseudo-terminal, whose other side a thread keeps reading (a display that takes everything).
//   build/bench/poledisplay_bench [--benchmark_repetitions=N]
#include "platform/serialport.h"
#include "till/hardware/poledisplay.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace shop;

namespace {

// The pseudo-terminal, its reader, and the device opened both ways.
struct Display {
    int master = -1;
    int raw = -1;
    std::atomic<bool> stop{false};
    std::thread reader;
    QByteArray frame = till::display::cashFrame(QStringLiteral("100.00"));

    Display() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            std::abort();
        char name[128] = {};
        ptsname_r(master, name, sizeof name);
        setComDevice(QString::fromLocal8Bit(name));
        if (!com_init(1, 2400))
            std::abort();
        // The raw side: the same device, opened and set as the display's port is.
        raw = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (raw < 0)
            std::abort();
        reader = std::thread([this] {
            char buffer[4096];
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::read(master, buffer, sizeof buffer) < 0)
                    return;
            }
        });
    }
    ~Display() {
        stop = true;
        reader.join();
        ::close(raw);
        com_rest();
        ::close(master);
    }
};

Display& display() {
    static Display d;
    return d;
}

void frameThroughComSend(benchmark::State& state) {
    Display& d = display();
    for (auto _ : state)
        benchmark::DoNotOptimize(com_send(d.frame.constData(), int(d.frame.size())));
}

void frameThroughRawWrite(benchmark::State& state) {
    Display& d = display();
    for (auto _ : state)
        benchmark::DoNotOptimize(::write(d.raw, d.frame.constData(), size_t(d.frame.size())));
}

} // namespace

BENCHMARK(frameThroughComSend)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(frameThroughRawWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
