// bench_getcompileopts.cpp - GETCOMPILEOPTS with bit 1 of *Action (record
// and invocation string at once, no dialog) on a maximal record: every list
// full, every string at its longest. Each iteration unpacks the record and
// builds both again, as a workbench asking for the string does.
#include "state_util.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GetCompileOptsMaximal(benchmark::State &state) {
    wbox::MaximalState();
    wbox::BuildRun r = wbox::RunBuilder(16384, 16384, "source.c");
    if (r.rc != 0) {
        state.SkipWithError("the maximal record did not build");
        return;
    }
    std::vector<uint8_t> record(r.record.begin(), r.record.begin() + r.reported);
    std::vector<uint8_t> buffer(16384);
    std::vector<char> text(16384);
    char file[] = "source.c";
    // The library writes the same record back, so the buffer needs no refill.
    std::copy(record.begin(), record.end(), buffer.begin());
    for (auto _ : state) {
        uint32_t length = static_cast<uint32_t>(buffer.size());
        uint32_t action = QUELT_ACTION_BUILD;
        int32_t rc = GETCOMPILEOPTS(0, buffer.data(), &length, nullptr, text.data(),
                                    static_cast<uint32_t>(text.size()), 0, nullptr, file, &action);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["record_bytes"] = static_cast<double>(record.size());
    state.counters["string_bytes"] = static_cast<double>(std::strlen(text.data()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(record.size()));
}
BENCHMARK(BM_GetCompileOptsMaximal);

} // namespace

BENCHMARK_MAIN();
