#pragma once
// Where a page of a job, PostScript or PDF, has ink, as a printer would put it on the paper:
// each page rendered by ghostscript in grey at a low resolution, and the box around its dark
// pixels told as fractions of the page, from its top-left corner. A mark put near one corner
// shows whether the page came out turned.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/page_texts.hpp"
#include "support/temp_files.hpp"

namespace morvane::testing {

struct InkBox {
    double left = 0;  // fractions of the page's width and height, from its top-left corner
    double top = 0;
    double right = 0;
    double bottom = 0;
    double middleX() const { return (left + right) / 2; }
    double middleY() const { return (top + bottom) / 2; }
};

// One entry a page, none for a page without ink; empty, with `why` set, when ghostscript could
// not render the job.
inline std::vector<std::optional<InkBox>> inkOfPages(const std::string& job,
                                                     std::string* why = nullptr) {
    std::vector<std::optional<InkBox>> pages;
    TempDir dir;
    std::size_t start = 0;
    if (job.rfind("\x1b%-12345X", 0) == 0) {
        start = std::min(job.find("%!"), job.find("%PDF-"));
        if (start == std::string::npos) start = 0;
    }
    writeFile(dir.file("job"), job.substr(start));
    const ShellRun ran = shell(std::string(kGhostscript) +
                               " -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r12 -sOutputFile='" +
                               dir.file("page-%06d.pgm") + "' '" + dir.file("job") + "' 2>&1");
    if (ran.status != 0) {
        if (why != nullptr) *why = "gs ended with " + std::to_string(ran.status) + ": " + ran.out;
        return pages;
    }
    for (int page = 1;; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%06d.pgm", page);
        const std::string path = dir.file(name);
        if (!std::filesystem::exists(path)) break;
        // P5, width, height, the largest grey, each after blanks or comments; then the pixels.
        const std::string image = readFile(path);
        std::size_t at = 2;
        long numbers[3] = {0, 0, 0};
        for (long& number : numbers) {
            for (;;) {
                while (at < image.size() && std::isspace(static_cast<unsigned char>(image[at])))
                    ++at;
                if (at < image.size() && image[at] == '#') {
                    at = image.find('\n', at);
                    continue;
                }
                break;
            }
            std::size_t used = 0;
            number = std::stol(image.substr(at, 12), &used);
            at += used;
        }
        ++at;
        const long width = numbers[0], height = numbers[1];
        std::optional<InkBox> ink;
        long left = width, right = -1, top = height, bottom = -1;
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                const std::size_t pixel = at + static_cast<std::size_t>(y * width + x);
                if (pixel >= image.size() || static_cast<unsigned char>(image[pixel]) >= 128)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        if (right >= 0)
            ink = InkBox{static_cast<double>(left) / static_cast<double>(width),
                         static_cast<double>(top) / static_cast<double>(height),
                         static_cast<double>(right) / static_cast<double>(width),
                         static_cast<double>(bottom) / static_cast<double>(height)};
        pages.push_back(ink);
    }
    if (pages.empty() && why != nullptr)
        *why = "gs found no page in " + std::to_string(job.size()) + " bytes";
    return pages;
}

// Near the top-left corner (upright) or the bottom-right one (turned 180°).
inline bool nearTopLeft(const InkBox& ink) { return ink.middleX() < 0.3 && ink.middleY() < 0.3; }
inline bool nearBottomRight(const InkBox& ink) {
    return ink.middleX() > 0.7 && ink.middleY() > 0.7;
}

}  // namespace morvane::testing
