#pragma once
// The program started to print through a private cupsd alone, with a home of the test's own, and
// what each page of a job that the stand-in printer got says.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "support/page_texts.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {

// The program with `arguments`, the document as the file "doc", pointed at this cupsd only and
// at `home` for the user's files.
inline Launch printingThrough(const testing::PrivateCups& cups, const testing::TempDir& home,
                              std::vector<std::string> arguments, std::string document) {
    Launch launch = morvane();
    launch.arguments = std::move(arguments);
    launch.files["doc"] = std::move(document);
    for (const std::string& setting : cups.clientSettings()) {
        const std::size_t equals = setting.find('=');
        launch.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
    }
    launch.environment["HOME"] = home.path().string();
    return launch;
}

// The question after the backs, with which every run of two sides ends.
inline constexpr std::string_view kSheetsQuestion = "Did every sheet come out right?";

// Waits for that question and says every sheet came out right.
inline ::testing::AssertionResult sheetsAllRight(TerminalSession& term,
                                                 std::chrono::milliseconds wait = generousWait) {
    if (!term.waitFor([&] { return term.transcript().find(kSheetsQuestion) != std::string::npos; },
                      wait))
        return ::testing::AssertionFailure() << "no question about the sheets:\n"
                                             << term.transcript();
    term.type("\r");
    return ::testing::AssertionSuccess();
}

// What each page of a job says: the page numbers on it, none for an empty page.
using Sides = std::vector<std::vector<int>>;

// A raw job's pages end with form feeds; a filtered one is rendered as the printer would.
inline Sides sidesOf(bool raw, const std::string& job, std::string* why) {
    Sides sides;
    if (raw) {
        for (std::size_t start = 0, end; (end = job.find('\f', start)) != std::string::npos;
             start = end + 1)
            sides.push_back(testing::numbersSaidOn(job.substr(start, end - start)));
        return sides;
    }
    for (const std::string& page : testing::pageTextsOf(job, why))
        sides.push_back(testing::numbersSaidOn(page));
    return sides;
}

}  // namespace morvane::e2e
