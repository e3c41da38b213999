#pragma once
// What the split tests share besides the temporary files of tests/support: the progress screen
// as the split finds it, and a splitter that copies one byte at a time over files held in memory,
// to say what the real split must leave behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"
#include "support/temp_files.hpp"

namespace morvane::testing {

// Runs a split that must end with `error` raised at `place`.
inline void expectSplitFails(FileSlots& slots, TextScreen& screen, SplitState& state, int error,
                             Place place) {
    try {
        splitShowingProgress(slots, screen, state, {});
        ADD_FAILURE() << "the split completed";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code(), error);
        EXPECT_EQ(end.where().offset, static_cast<std::uint16_t>(place));
    }
}

// The progress screen as its first drawing leaves rows 10 and 11: row 10 in 11 on 0, row 11 in
// 10 on 0, colour 10 on 0 current and the cursor at row 12, column 1.
inline void drawProgressRows(TextScreen& screen, const SplitState& state) {
    screen.setColours(15, 0);
    screen.clearScreen();
    screen.moveCursor(7, 25);
    screen.printItem("Processing - document");
    screen.endLine();
    screen.setColours(11, 0);
    screen.moveCursor(10, 25);
    screen.printItem("Output to - ");
    screen.printItem(state.oddName);
    screen.endLine();
    screen.setColours(10, 0);
    screen.moveCursor(11, 25);
    screen.printItem("Now writing page # ");
    screen.printInteger(state.pageCounter);
    screen.endLine();
}

// One page break's refresh of rows 10 and 11, step by step as the program's description gives
// it, with its literal texts: the split tests build what they expect with this, never with the
// program's own refresh.
inline void modelRefresh(TextScreen& screen, SplitState& state) {
    screen.moveCursor(10, 25);
    screen.printItem("Output to - ");
    screen.printItem(state.currentTag == Output::Odd ? state.oddName : state.evenName);
    if (screen.cursorColumn() <= 80) screen.putText(std::string(81 - screen.cursorColumn(), ' '));
    screen.endLine();
    screen.moveCursor(11, 25);
    screen.setColours(11, 0);
    screen.printItem("Now writing page # ");
    screen.printInteger(state.pageCounter);
    screen.endLine();
    state.pageCounter =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(state.pageCounter) + 1);
}

inline SplitState freshState(std::string oddName, std::string evenName) {
    SplitState state;
    state.oddName = std::move(oddName);
    state.evenName = std::move(evenName);
    return state;
}

inline bool sameGrid(const TextScreen& a, const TextScreen& b) {
    for (int row = 1; row <= TextScreen::kRows; ++row)
        for (int column = 1; column <= TextScreen::kColumns; ++column)
            if (!(a.cell(row, column) == b.cell(row, column))) return false;
    return a.cursorRow() == b.cursorRow() && a.cursorColumn() == b.cursorColumn() &&
           a.attribute() == b.attribute();
}

inline std::string rowText(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= TextScreen::kColumns; ++column)
        text += static_cast<char>(screen.cell(row, column).glyph);
    return text;
}

// Byte-at-a-time copying over files held in memory. Slots name files by key, so two slots may
// hold the same file; each keeps its own position. A write may be made to fail: the n-th byte
// handed to a slot (counting from 1) meets `failError` instead of reaching its file. Or the files
// named in `spaceFiles` draw on one disk's `freeBytes`: a byte that would make one of them longer
// when none is left meets 61 "Disk full".
struct ModelSplit {
    std::map<std::string, std::string> files;
    std::string slotFile[4];
    std::int64_t position[4] = {0, 0, 0, 0};
    int failSlot = 0;
    std::int64_t failAtByte = 0;
    std::uint16_t failError = 0;
    std::vector<std::string> spaceFiles;
    long freeBytes = -1;

    std::uint16_t raised = 0;
    Place raisedAt = Place::StartUp;

    void run(TextScreen& screen, SplitState& state) {
        std::int64_t handed[4] = {0, 0, 0, 0};
        // Looked up once: the map's strings stay where they are as they grow.
        std::string* const fileOf[4] = {nullptr, &files[slotFile[1]], &files[slotFile[2]],
                                        &files[slotFile[3]]};
        const bool drawsOn[4] = {false, false, drawsOnSpace(2), drawsOnSpace(3)};
        for (;;) {
            std::string& document = *fileOf[1];
            if (position[1] >= static_cast<std::int64_t>(document.size())) break;
            const char byte = document[static_cast<std::size_t>(position[1]++)];
            const int slot = slotOf(state.currentTag);
            if (slot == failSlot && ++handed[slot] == failAtByte) {
                raised = failError;
                raisedAt = slot == 2 ? Place::SplitWriteOdd : Place::SplitWriteEven;
                return;
            }
            std::string& file = *fileOf[slot];
            const auto at = static_cast<std::size_t>(position[slot]);
            if (file.size() <= at && drawsOn[slot]) {
                if (freeBytes == 0) {
                    raised = 61;
                    raisedAt = slot == 2 ? Place::SplitWriteOdd : Place::SplitWriteEven;
                    return;
                }
                --freeBytes;
            }
            ++position[slot];
            if (file.size() <= at) file.resize(at + 1, '\0');
            file[at] = byte;
            if (byte == 12) {
                std::swap(state.currentTag, state.otherTag);
                modelRefresh(screen, state);
            }
        }
        for (int slot : {2, 3})
            files[slotFile[slot]].resize(static_cast<std::size_t>(position[slot]), '\0');
    }

    bool drawsOnSpace(int slot) const {
        return freeBytes >= 0 &&
               std::find(spaceFiles.begin(), spaceFiles.end(), slotFile[slot]) != spaceFiles.end();
    }
};

// A document of pages whose lengths are drawn between the two bounds; the bytes are random, with
// form feeds only at the page ends, and the last page may lack one.
inline std::string randomDocument(std::size_t size, std::size_t shortestPage,
                                  std::size_t longestPage, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pageLength(shortestPage, longestPage);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string document;
    document.reserve(size);
    while (document.size() < size) {
        const std::size_t length = std::min(pageLength(random), size - document.size());
        for (std::size_t i = 0; i + 1 < length; ++i) {
            int value = byte(random);
            if (value == 12) value = 13;
            document += static_cast<char>(value);
        }
        document += document.size() + 1 == size && (seed % 2 == 1) ? 'z' : '\f';
    }
    return document;
}

}  // namespace morvane::testing
