// How soon a job starts to reach the printer: from release() of a job held on the server, against
// from submit() of one sent as it comes, through a private cupsd to a stand-in printer on a
// loopback port. Two documents: 50 form-feed pages on a raw queue (no filter) and a 50-page PDF
// made by groff on a queue with the generic PostScript driver (pdftops and ghostscript between
// the job and the printer). A held job waits a second before its release, as the user turning
// the stack would take longer still: whatever cupsd does with a held job, it has the time to.
//
// Printed per document: the medians (and best) of the upload (submit's own time), of submit to
// the first byte, and of release to the first byte. The two ways take turns, in an order that
// changes from round to round, since on a shared machine a job's time depends on what ran before.
//
// Usage: morvane_held_release_bench; MORVANE_BENCH_ROUNDS sets the rounds (7).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "print/print_backends.hpp"
#include "support/numbered_documents.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using morvane::testing::PrivateCups;
using morvane::testing::StandInPrinter;

constexpr int kPages = 50;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// Polled finely, since what is timed is a few milliseconds at the least.
void waitFor(const std::function<bool()>& condition, const char* what) {
    const auto giveUp = Clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (Clock::now() > giveUp)
            throw std::runtime_error(std::string("gave up waiting for ") + what);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

struct Document {
    const char* name;
    const char* queue;
    const char* type;
    std::string path;
};

struct Times {
    std::vector<double> upload, submitToFirstByte, releaseToFirstByte;
};

class Rounds {
public:
    Rounds(StandInPrinter& printer, morvane::PrintService& service)
        : printer_(printer), service_(service) {}

    void sentAsItComes(const Document& document, Times& times) {
        const std::size_t before = printer_.firstBytes().size();
        const int fd = open(document);
        const Clock::time_point start = Clock::now();
        const int job = service_.submit(document.name, document.type, fd, {});
        times.upload.push_back(secondsBetween(start, Clock::now()));
        ::close(fd);
        times.submitToFirstByte.push_back(secondsBetween(start, firstByteAfter(before)));
        finish(job);
    }

    void heldThenReleased(const Document& document, Times& times) {
        const int fd = open(document);
        const int job = service_.submitHeld(document.name, document.type, fd, {});
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::size_t before = printer_.firstBytes().size();
        if (before != printer_.jobs().size())
            throw std::runtime_error("a held job reached the printer");
        const Clock::time_point start = Clock::now();
        service_.release(job);
        times.releaseToFirstByte.push_back(secondsBetween(start, firstByteAfter(before)));
        finish(job);
    }

private:
    static int open(const Document& document) {
        const int fd = ::open(document.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open " + document.path);
        return fd;
    }

    Clock::time_point firstByteAfter(std::size_t before) {
        waitFor([&] { return printer_.firstBytes().size() > before; }, "the first byte");
        return printer_.firstBytes()[before];
    }

    void finish(int job) {
        waitFor([&] { return service_.jobStatus(job).state >= morvane::JobState::Stopped; },
                "the job's end");
        if (service_.jobStatus(job).state != morvane::JobState::Completed)
            throw std::runtime_error("a job did not complete");
        const std::size_t started = printer_.firstBytes().size();
        waitFor([&] { return printer_.jobs().size() >= started; }, "the printer's end of the job");
    }

    StandInPrinter& printer_;
    morvane::PrintService& service_;
};

int run() {
    const char* given = std::getenv("MORVANE_BENCH_ROUNDS");
    const int rounds = given != nullptr ? std::max(1, std::atoi(given)) : 7;
    StandInPrinter printer;
    PrivateCups cups;
    if (!cups.running()) throw std::runtime_error("no private cupsd: " + cups.failure());
    if (!cups.addRawQueue("raw", printer.port()) ||
        !cups.addPpdQueue("filtered", printer.port(), "drv:///sample.drv/generic.ppd"))
        throw std::runtime_error(cups.failure());
    for (const std::string& setting : cups.clientSettings()) {
        const std::size_t equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    morvane::testing::TempDir dir;
    std::string text;
    for (int page = 1; page <= kPages; ++page)
        text += "This is page " + std::to_string(page) + " of the document.\n\f";
    morvane::testing::writeFile(dir.file("doc.txt"), text);
    morvane::testing::writeFile(dir.file("doc.ms"), morvane::testing::numberedSource(kPages));
    if (morvane::testing::shell("groff -ms -Tpdf " + dir.file("doc.ms") + " > " +
                                dir.file("doc.pdf"))
            .status != 0)
        throw std::runtime_error("groff could not make the PDF");
    const std::vector<Document> documents = {
        {"form feed, raw queue", "raw", "application/vnd.cups-raw", dir.file("doc.txt")},
        {"PDF, generic PostScript driver", "filtered", "application/pdf", dir.file("doc.pdf")}};

    std::printf("%d rounds; seconds, median (best)\n", rounds);
    for (const Document& document : documents) {
        const auto service = morvane::openPrintService();
        service->connect();
        service->chooseDestination(std::string(document.queue));
        Rounds turns(printer, *service);
        Times times;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                turns.sentAsItComes(document, times);
                turns.heldThenReleased(document, times);
            } else {
                turns.heldThenReleased(document, times);
                turns.sentAsItComes(document, times);
            }
        }
        std::printf("%s:\n", document.name);
        std::printf("  upload (submit's own time)   %.4f (%.4f)\n", median(times.upload),
                    best(times.upload));
        std::printf("  submit to the first byte     %.4f (%.4f)\n", median(times.submitToFirstByte),
                    best(times.submitToFirstByte));
        std::printf("  release to the first byte    %.4f (%.4f)\n",
                    median(times.releaseToFirstByte), best(times.releaseToFirstByte));
    }
    return 0;
}

}  // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& failed) {
        std::fprintf(stderr, "morvane_held_release_bench: %s\n", failed.what());
        return 1;
    } catch (const morvane::PrintError& failed) {
        std::fprintf(stderr, "morvane_held_release_bench: %s\n", failed.failure().detail.c_str());
        return 1;
    }
}
