// The cost of the script step's reading at its bound: one call of the item reader on a file
// with no delimiter, which reads the most bytes a step may (ItemReader::kMaxStepBytes).
// Goal: well under a millisecond, a small part of a 16.7 ms tick.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "item_reader.h"

namespace shmup {
namespace {

void BM_ScriptStepAtItsBound(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("shmup-script-step-" + std::to_string(::getpid()) + ".dat");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, static_cast<char>(st.range(0)));
        for (int i = 0; i < 64; ++i) out << block;
    }
    std::ifstream in(path, std::ios::binary);
    auto reader = std::make_unique<ItemReader>(in);
    for (auto _ : st) {
        if (reader->atEnd()) {
            st.PauseTiming();
            in.clear();
            in.seekg(0);
            reader = std::make_unique<ItemReader>(in);
            st.ResumeTiming();
        }
        benchmark::DoNotOptimize(reader->next());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * ItemReader::kMaxStepBytes));
    std::filesystem::remove(path);
}
// Bytes kept (up to the item's cut) and blanks skipped.
BENCHMARK(BM_ScriptStepAtItsBound)
    ->ArgName("byte")
    ->Arg('x')
    ->Arg(' ')
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shmup
