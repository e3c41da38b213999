// Takes the README's pictures of the four screens from the real program: it runs the binary in
// the end-to-end harness's pseudo-terminal, leads it through a split, and draws each screen from
// the cells libvterm holds, in the PC palette and a code page 437 console font.
//
//   morvane_screenshots DIRECTORY [FONT]
//
// writes DIRECTORY/screen-title.png, -request.png, -progress.png and -farewell.png. The run is
// the same every time, so the same program gives the same files. Exit status 77 when strace
// cannot trace here (it holds the split on the progress screen), except under CI, where that is
// a failure like any other (status 1).

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "e2e/morvane_run.hpp"
#include "e2e/terminal_session.hpp"
#include "screenshots/console_font.hpp"
#include "screenshots/screen_picture.hpp"
#include "split/split_buffers.hpp"
#include "support/needs.hpp"

namespace morvane::screenshots {
namespace {

using namespace std::chrono_literals;
using e2e::TerminalSession;

constexpr const char* kDefaultFont = "/usr/share/consolefonts/default8x16.psf.gz";
constexpr int kStatusSkipped = 77;

// 40 pages, each 2/75 of the split's block: the first block read holds 37 page breaks whatever
// the block's size, and the progress screen shows them while the second read is held back.
constexpr int kPages = 40;
constexpr int kPageBytes = static_cast<int>(morvane::SplitBuffers::kBlockSize * 2 / 75);
constexpr int kBreaksInFirstBlock = 37;
static_assert(kBreaksInFirstBlock * kPageBytes <=
                  static_cast<int>(morvane::SplitBuffers::kBlockSize) &&
              (kBreaksInFirstBlock + 1) * kPageBytes >
                  static_cast<int>(morvane::SplitBuffers::kBlockSize));

std::string document() {
    std::string bytes;
    for (int page = 1; page <= kPages; ++page) {
        std::string text = "Page " + std::to_string(page) + " of the report.\r\n";
        while (static_cast<int>(text.size()) < kPageBytes - 1) text += ' ';
        bytes += text.substr(0, kPageBytes - 1) + '\f';
    }
    return bytes;
}

void require(bool holds, const TerminalSession& term, const std::string& what) {
    if (!holds) throw std::runtime_error("the program did not reach " + what + "\n" + term.dump());
}

// After the screen reached what a picture shows, whatever the program writes in the same
// moment (the cursor's last move) is read in before the picture is taken.
void settle(TerminalSession& term) {
    term.waitFor([] { return false; }, 300ms);
}

void take(TerminalSession& term, const ConsoleFont& font, const std::filesystem::path& file) {
    settle(term);
    writePng(drawScreen(term, font), file);
    std::cout << file.string() << '\n';
}

void run(const std::filesystem::path& directory, const ConsoleFont& font) {
    e2e::Launch launch = e2e::morvane();
    launch.files["report.prn"] = document();
    // The second read of the document is held back for three seconds: the progress screen
    // stays as the first block left it while its picture is taken.
    launch.wrapper = {testing::kStrace,
                      "-f",
                      "-o",
                      "/dev/null",
                      "-P",
                      "{dir}/report.prn",
                      "-e",
                      "trace=pread64",
                      "-e",
                      "inject=pread64:delay_enter=3000000:when=2"};
    TerminalSession term(launch);

    require(e2e::reachContinuePrompt(term), term, "the title screen");
    take(term, font, directory / "screen-title.png");

    term.type(e2e::keys::enter);
    require(e2e::waitForPrompt(term, 12, 1, e2e::shown::documentPrompt), term, "the request");
    term.type("report.prn\r");
    require(e2e::waitForPrompt(term, 15, 10, e2e::shown::oddPrompt), term, "the odd prompt");
    term.type("odd.prn\r");
    require(e2e::waitForPrompt(term, 17, 9, e2e::shown::evenPrompt), term, "the even prompt");
    term.type("even.prn");
    require(term.waitForCursor(17, 9 + static_cast<int>(e2e::shown::evenPrompt.size()) + 8), term,
            "the typed even-page name");
    take(term, font, directory / "screen-request.png");

    term.type(e2e::keys::enter);
    // The count is printed as numbers are, with a blank for its sign.
    const std::string count = " " + std::to_string(kBreaksInFirstBlock);
    require(term.waitFor([&] {
        return term.text(11, 25, 19) == "Now writing page # " &&
               term.text(11, 44, static_cast<int>(count.size())) == count;
    }),
            term, "the progress screen");
    take(term, font, directory / "screen-progress.png");

    require(term.waitForExit().has_value(), term, "its end");
    require(e2e::finalStatus(term) == 0, term, "a normal end");
    take(term, font, directory / "screen-farewell.png");
}

}  // namespace
}  // namespace morvane::screenshots

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: morvane_screenshots DIRECTORY [FONT]\n";
        return 2;
    }
    if (!morvane::testing::straceCanTrace()) {
        std::cerr << "morvane_screenshots: strace cannot trace here\n";
        return morvane::testing::inContinuousIntegration() ? 1
                                                           : morvane::screenshots::kStatusSkipped;
    }
    try {
        const morvane::screenshots::ConsoleFont font(
            argc == 3 ? argv[2] : morvane::screenshots::kDefaultFont);
        std::filesystem::create_directories(argv[1]);
        morvane::screenshots::run(argv[1], font);
    } catch (const std::exception& failure) {
        std::cerr << "morvane_screenshots: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
