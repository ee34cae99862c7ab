// list_bench.cpp - a list window filled with compiler lines and searched
// for file names, as the error-line parser uses the workbench's lists:
//   Fill            LM_INSERTITEM at the end, n lines
//   FillStrings     the same texts pushed into a std::vector<std::string>
//   SearchIndexed   LM_SEARCHSTRING exact, case-sensitive, from LIT_FIRST
//                   (what the parser asks), among n file names
//   SearchScanned   the same search started after the last item, which
//                   scans from the first: what a list without the index does
#include "pmwin.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>
#include <vector>

namespace {

std::string line(int i) {
    return "src/mod" + std::to_string(i % 1000) + ".c(" + std::to_string(i) +
           ") : error C2065: 'count' : undeclared identifier";
}

// Heap bytes in use, to tell what the items of a full list cost.
double heapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

std::string fileName(int i) {
    return "src/mod" + std::to_string(i) + ".c";
}

void Fill(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i)
        texts.push_back(line(i));
    double perItem = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        HWND list = PmCreateListWindow(0, 1);
        for (const std::string &t : texts)
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t.c_str()));
        perItem = (heapInUse() - before) / n;
        PmDestroyWindow(list);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["heap_bytes_per_item"] = perItem;
}

void FillStrings(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i)
        texts.push_back(line(i));
    double perItem = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        std::vector<std::string> items;
        for (const std::string &t : texts)
            items.emplace_back(t.c_str());
        benchmark::DoNotOptimize(items.data());
        perItem = (heapInUse() - before) / n;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["heap_bytes_per_item"] = perItem;
}

void Search(benchmark::State &state, bool indexed) {
    const int n = static_cast<int>(state.range(0));
    HWND list = PmCreateListWindow(0, 1);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back(fileName(i));
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(names.back().c_str()));
    }
    const SHORT start = indexed ? LIT_FIRST : static_cast<SHORT>(n - 1);
    size_t i = 0;
    for (auto _ : state) {
        i = (i + 7919) % names.size();
        const std::string &wanted = names[i];
        benchmark::DoNotOptimize(WinSendMsg(list, LM_SEARCHSTRING,
                                            MPFROM2SHORT(LSS_CASESENSITIVE, start),
                                            MPFROMP(wanted.c_str())));
    }
    PmDestroyWindow(list);
}

void SearchIndexed(benchmark::State &state) {
    Search(state, true);
}
void SearchScanned(benchmark::State &state) {
    Search(state, false);
}

} // namespace

BENCHMARK(Fill)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillStrings)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchIndexed)->Arg(1000)->Arg(30000);
BENCHMARK(SearchScanned)->Arg(1000)->Arg(30000);
BENCHMARK_MAIN();
