#pragma once
// What a printer would print on each page of a job it received, PostScript or PDF, read back by
// rendering the job with ghostscript's text device: one text per page, in the order the printer
// prints them.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/numbered_documents.hpp"
#include "support/temp_files.hpp"

namespace morvane::testing {

inline constexpr const char* kGhostscript = "/usr/bin/gs";

inline bool ghostscriptAvailable() { return ::access(kGhostscript, X_OK) == 0; }

// The text of each page of the job; empty, with `why` set, when ghostscript could not render it.
// A PJL header before the document (as drivers of PDF printers put there) is skipped.
inline std::vector<std::string> pageTextsOf(const std::string& job, std::string* why = nullptr) {
    std::vector<std::string> pages;
    TempDir dir;
    std::size_t start = 0;
    if (job.rfind("\x1b%-12345X", 0) == 0) {
        const std::size_t postScript = job.find("%!");
        const std::size_t pdf = job.find("%PDF-");
        start = std::min(postScript, pdf);
        if (start == std::string::npos) start = 0;
    }
    writeFile(dir.file("job"), job.substr(start));
    const ShellRun ran = shell(std::string(kGhostscript) +
                               " -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile='" +
                               dir.file("page-%06d.txt") + "' '" + dir.file("job") + "' 2>&1");
    if (ran.status != 0) {
        if (why != nullptr)
            *why = "gs ended with " + std::to_string(ran.status) + ": " + ran.out;
        return pages;
    }
    for (int page = 1;; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%06d.txt", page);
        const std::string path = dir.file(name);
        if (!std::filesystem::exists(path)) break;
        pages.push_back(readFile(path));
    }
    if (pages.empty() && why != nullptr)
        *why = "gs found no page in " + std::to_string(job.size()) + " bytes";
    return pages;
}

// Every page number that a page of a numbered document says ("This is page 3 of"), in the
// order they stand: one for a page as it was, none for an empty page, more where pages were
// put together on one side.
inline std::vector<int> numbersSaidOn(const std::string& text) {
    static const std::regex kSays("This is page ([0-9]+) of");
    std::vector<int> numbers;
    for (std::sregex_iterator said(text.begin(), text.end(), kSays), end; said != end; ++said)
        numbers.push_back(std::stoi((*said)[1]));
    return numbers;
}

}  // namespace morvane::testing
