#pragma once
// Documents whose every page says its number ("This is page 3 of the document."), made with
// groff at test time, and the numbers read back from what a split or a printer got.

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace morvane::testing {

struct ShellRun {
    int status = -1;
    std::string out;
};

// A command of the shell, its standard output collected.
inline ShellRun shell(const std::string& command) {
    ShellRun result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        result.out.append(buffer, got);
    const int status = ::pclose(pipe.release());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The groff -ms source of such a document; `extra` comes before the first page.
inline std::string numberedSource(int pages, const std::string& extra = "") {
    std::string source = extra;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) source += ".bp\n";
        source += ".LP\nThis is page " + std::to_string(page) + " of the document.\n";
    }
    return source;
}

// The number each page says, in order, 0 for a page that says none, of text whose pages end
// with form feeds (as pdftotext writes them); text after the last form feed is a page too.
inline std::vector<int> numbersOfPages(const std::string& text) {
    static const std::regex kSays("This is page ([0-9]+) of");
    std::vector<int> pages;
    std::size_t start = 0;
    const auto add = [&](const std::string& page) {
        std::smatch said;
        pages.push_back(std::regex_search(page, said, kSays) ? std::stoi(said[1]) : 0);
    };
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        add(text.substr(start, end - start));
    if (start < text.size()) add(text.substr(start));
    return pages;
}

inline std::vector<int> numbersOfPdfPages(const std::string& path) {
    return numbersOfPages(shell("pdftotext -q '" + path + "' -").out);
}

}  // namespace morvane::testing
