// printItem of a run that fits the row, stored as one block, against the same cells written one
// byte at a time (a byte below 32 in the text, or putChar per byte, takes that path).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "screen/text_screen.hpp"

namespace {

using morvane::TextScreen;

std::string plainText(std::int64_t length) {
    std::string text;
    for (std::int64_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

void BM_PrintItemBlock(benchmark::State& state) {
    TextScreen screen;
    screen.clearScreen();
    const std::string text = plainText(state.range(0));
    for (auto _ : state) {
        screen.moveCursor(10, 1);
        screen.printItem(text);
        benchmark::DoNotOptimize(screen.cell(10, 1));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PrintItemByteByByte(benchmark::State& state) {
    TextScreen screen;
    screen.clearScreen();
    // Byte 8 is drawn like any other byte but keeps the text off the block path.
    std::string text = plainText(state.range(0));
    text.back() = '\b';
    for (auto _ : state) {
        screen.moveCursor(10, 1);
        screen.printItem(text);
        benchmark::DoNotOptimize(screen.cell(10, 1));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PutCharPerByte(benchmark::State& state) {
    TextScreen screen;
    screen.clearScreen();
    const std::string text = plainText(state.range(0));
    for (auto _ : state) {
        screen.moveCursor(10, 1);
        for (char c : text) screen.putChar(static_cast<std::uint8_t>(c));
        benchmark::DoNotOptimize(screen.cell(10, 1));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_PrintItemBlock)->Arg(8)->Arg(40)->Arg(80);
BENCHMARK(BM_PrintItemByteByByte)->Arg(8)->Arg(40)->Arg(80);
BENCHMARK(BM_PutCharPerByte)->Arg(8)->Arg(40)->Arg(80);
