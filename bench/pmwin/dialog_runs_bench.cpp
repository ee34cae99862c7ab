// dialog_runs_bench.cpp - scripted GETCOMPILEOPTS runs in one process, as a
// workbench opens the options dialogs all day: the main dialog, two option
// dialogs open beside it, OK everywhere. Each benchmark first makes the
// process run the given number of dialogs (untimed), then times further
// runs, so the per-run time tells whether a run costs more the more runs
// came before it.
#include "pmwin.h"
#include "queltopt.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

const char kScript[] = "click 257 356\nclick 257 259\nclick 900 1\nclick 356 358\n"
                       "click 356 1\nclick 257 1\n";

struct Runner {
    HWND frame = PmCreateFrameWindow("workbench", "");
    std::vector<uint8_t> record = std::vector<uint8_t>(2048);
    char out[1024] = "";
    char file[4] = "f.c";
    long done = 0;

    bool run() {
        PmLoadScriptText("runs", kScript);
        uint32_t length = static_cast<uint32_t>(record.size());
        uint32_t action = QUELT_ACTION_DEFAULTS;
        int32_t rc = GETCOMPILEOPTS(frame, record.data(), &length, nullptr, out, sizeof out, 0,
                                    nullptr, file, &action);
        ++done;
        return PmEndScript() && rc == QUELT_DONE;
    }
};

Runner &runner() {
    static Runner r;
    return r;
}

void BM_DialogRunAfter(benchmark::State &state) {
    Runner &r = runner();
    while (r.done < state.range(0))
        if (!r.run()) return state.SkipWithError("a scripted run failed");
    for (auto _ : state)
        if (!r.run()) return state.SkipWithError("a scripted run failed");
    state.counters["runs_before"] = static_cast<double>(state.range(0));
}
// In rising order: each one starts where the one before left the process.
BENCHMARK(BM_DialogRunAfter)->Arg(0)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(1000);

} // namespace

int main(int argc, char **argv) {
    setenv("QUELT_UI", "headless", 1); // no display: the script drives every run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
