// `morvane --print` to queues as people have them: with a driver whose PPD, or the queue's own
// defaults, or the user's lpoptions, would reverse the pages, put two on a side, print both sides
// or add a banner sheet. The printer behind each queue must get exactly the pages the program
// sent, in its order, one to a side, and cupsd must hold the attributes that pinned them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/numbered_documents.hpp"
#include "support/page_texts.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

constexpr int kPages = 5;
constexpr std::string_view kQuestion = "or q and Enter to stop: ";
// The filters take seconds for each job, and longer on a busy machine.
constexpr std::chrono::seconds kFilteredWait{50};
constexpr const char* kGenericPpd = "drv:///sample.drv/generic.ppd";

enum class Kind { FormFeed, Pdf, PostScript };

std::string documentOf(Kind kind, const TempDir& dir) {
    if (kind == Kind::FormFeed) {
        std::string bytes;
        for (int page = 1; page <= kPages; ++page)
            bytes += "This is page " + std::to_string(page) + " of the document.\f";
        return bytes;
    }
    testing::writeFile(dir.file("doc.ms"), testing::numberedSource(kPages));
    return testing::shell("groff -ms -T " + std::string(kind == Kind::Pdf ? "pdf" : "ps") + " '" +
                          dir.file("doc.ms") + "' 2>/dev/null")
        .out;
}

// The PPD with the printer said to stack its pages face up, last page on top.
std::string reversed(std::string ppd) {
    static const std::regex kOrder("\\*DefaultOutputOrder:[^\\n]*\\n");
    ppd = std::regex_replace(ppd, kOrder, "");
    return ppd + "*DefaultOutputOrder: Reverse\n";
}

// A queue as someone set it up, named q, to the printer at the port. `home` is the user's home
// for lpoptions and the program alike. Its check says the odd default did take.
struct QueueVariant {
    const char* name;
    std::function<::testing::AssertionResult(PrivateCups&, int, const TempDir&)> make;
};

::testing::AssertionResult made(bool done, const PrivateCups& cups) {
    return done ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << cups.failure();
}

// The queue's options as libcups gives them to a program run with this home.
std::string optionsOf(const PrivateCups& cups, const TempDir& home) {
    return cups.run({"lpoptions", "-p", "q"}, {"HOME=" + home.path().string()}).output;
}

// A generic PostScript queue with the queue's own defaults, each of which must show in the
// queue's options afterwards.
QueueVariant genericWith(const char* name, std::vector<std::string> defaults, std::string shows) {
    return {name, [defaults, shows](PrivateCups& cups, int port, const TempDir& home) {
                if (!cups.addPpdQueue("q", port, kGenericPpd, defaults)) return made(false, cups);
                const std::string options = optionsOf(cups, home);
                if (options.find(shows) == std::string::npos)
                    return ::testing::AssertionFailure()
                           << "no " << shows << " in " << options << "\n"
                           << cups.ppdOf("q");
                return ::testing::AssertionSuccess();
            }};
}

// A queue whose PPD says the printer stacks face up.
QueueVariant reversedPpd(const char* name, const char* model) {
    return {name, [model](PrivateCups& cups, int port, const TempDir& home) {
                const std::string given(model);
                // A model of lpadmin's is read back from the queue made of it; a file is read.
                if (!given.starts_with("/") && !cups.addPpdQueue("q", port, given))
                    return made(false, cups);
                const std::string ppd =
                    given.starts_with("/") ? testing::readFile(given) : cups.ppdOf("q");
                if (ppd.empty()) return ::testing::AssertionFailure() << "no PPD for " << given;
                testing::writeFile(home.file("reversed.ppd"), reversed(ppd));
                if (!cups.addPpdQueue("q", port, home.file("reversed.ppd")))
                    return made(false, cups);
                if (cups.ppdOf("q").find("*DefaultOutputOrder: Reverse") == std::string::npos)
                    return ::testing::AssertionFailure() << "the queue's PPD is not reversed";
                return ::testing::AssertionSuccess();
            }};
}

const QueueVariant kRaw{"raw", [](PrivateCups& cups, int port, const TempDir&) {
                            return made(cups.addRawQueue("q", port), cups);
                        }};

const std::vector<QueueVariant>& filteredQueues() {
    static const std::vector<QueueVariant> queues = {
        genericWith("generic", {}, "printer-make-and-model='Generic PostScript Printer'"),
        reversedPpd("generic_reverse_ppd", kGenericPpd),
        reversedPpd("pdf_printer_reverse_ppd", testing::kPdfPrinterPpd),
        genericWith("outputorder_reverse", {"outputorder-default=reverse"}, "outputorder=reverse"),
        genericWith("page_delivery_face_up", {"page-delivery-default=reverse-order-face-up"},
                    "page-delivery=reverse-order-face-up"),
        genericWith("number_up_2", {"number-up-default=2"}, "number-up=2"),
        // The duplexer installed first, or the PPD refuses both sides.
        genericWith("two_sided",
                    {"Option1=True", "Duplex=DuplexNoTumble", "sides-default=two-sided-long-edge"},
                    "sides=two-sided-long-edge"),
        genericWith("banner", {"job-sheets-default=standard,none"}, "job-sheets=standard,none"),
        {"user_number_up_2",
         [](PrivateCups& cups, int port, const TempDir& home) {
             if (!cups.addPpdQueue("q", port, kGenericPpd)) return made(false, cups);
             const PrivateCups::Ran set = cups.run({"lpoptions", "-p", "q", "-o", "number-up=2"},
                                                   {"HOME=" + home.path().string()});
             if (set.status != 0)
                 return ::testing::AssertionFailure() << "lpoptions: " << set.output;
             const std::string options = optionsOf(cups, home);
             if (options.find("number-up=2") == std::string::npos)
                 return ::testing::AssertionFailure() << "no number-up=2 in " << options;
             return ::testing::AssertionSuccess();
         }},
    };
    return queues;
}

struct QueueCase {
    QueueVariant queue;
    Kind kind;
    bool faceUp;
};
void PrintTo(const QueueVariant& queue, std::ostream* out) { *out << queue.name; }
void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.queue.name; }

std::vector<QueueCase> queueCases() {
    std::vector<QueueCase> cases;
    for (const bool faceUp : {false, true}) {
        cases.push_back({kRaw, Kind::FormFeed, faceUp});
        // A form-feed document goes to a queue with a driver as a PDF of its pages' lines.
        for (const QueueVariant& queue : filteredQueues())
            for (const Kind kind : {Kind::Pdf, Kind::PostScript, Kind::FormFeed})
                cases.push_back({queue, kind, faceUp});
    }
    return cases;
}

std::string queueCaseName(const ::testing::TestParamInfo<QueueCase>& info) {
    const QueueCase& c = info.param;
    return std::string(c.queue.name) + "_" +
           (c.kind == Kind::FormFeed ? "formfeed"
            : c.kind == Kind::Pdf    ? "pdf"
                                     : "postscript") +
           (c.faceUp ? "_face_up" : "_face_down");
}

bool groffPresent() { return std::system("command -v groff >/dev/null") == 0; }

class QueueDelivery : public ::testing::TestWithParam<QueueCase> {
protected:
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_P(QueueDelivery, EachHalfArrivesAsSentOneToASide) {
    MORVANE_NEEDS_CUPS_FILTERS();
    MORVANE_NEEDS(groffPresent(), "groff");
    const QueueCase& c = GetParam();
    ASSERT_TRUE(cups.running()) << cups.failure();
    TempDir home;
    ASSERT_TRUE(c.queue.make(cups, printer.port(), home));

    TerminalSession term(printingThrough(
        cups, home, {"--print", "-d", "q", c.faceUp ? "--face-up" : "--face-down", "doc"},
        documentOf(c.kind, home)));
    ASSERT_TRUE(term.waitFor([&] { return term.transcript().find(kQuestion) != std::string::npos; },
                             kFilteredWait))
        << term.transcript() << cups.errorLog();
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term, kFilteredWait));
    const auto status = term.waitForExit(kFilteredWait);
    ASSERT_TRUE(status.has_value()) << term.transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2, kFilteredWait)) << term.transcript() << cups.errorLog();

    const std::vector<std::string> jobs = printer.jobs();
    const bool raw = std::string_view(c.queue.name) == kRaw.name;
    if (c.kind == Kind::FormFeed) {
        EXPECT_NE(term.transcript().find(raw ? "doc: 5 pages, 3 sent to q"
                                             : "doc: 5 pages, made into a PDF, 3 sent to q"),
                  std::string::npos)
            << term.transcript();
    }
    const Sides odd = {{1}, {3}, {5}};
    // Face up, the even pages last to first after an empty page for the back of page 5.
    const Sides even = c.faceUp ? Sides{{}, {4}, {2}} : Sides{{2}, {4}};
    for (const auto& [job, expected] : {std::pair{jobs[0], odd}, std::pair{jobs[1], even}}) {
        std::string why;
        EXPECT_EQ(sidesOf(raw, job, &why), expected) << why;
        // Neither the PostScript nor the PJL that a driver writes may turn on both sides.
        EXPECT_EQ(job.find("/Duplex true"), std::string::npos);
        EXPECT_EQ(job.find("DUPLEX=ON"), std::string::npos);
    }

    const char* format = raw                          ? "application/vnd.cups-raw"
                         : c.kind == Kind::PostScript ? "application/postscript"
                                                      : "application/vnd.cups-pdf";
    const std::vector<PrivateCups::Job> queued = cups.queuedJobs("q");
    ASSERT_EQ(queued.size(), 2u);
    for (const PrivateCups::Job& job : queued) {
        const std::map<std::string, std::string> attributes = cups.jobAttributes(job.id);
        ASSERT_FALSE(attributes.empty()) << cups.failure();
        const std::map<std::string, std::string> pinned = {{"document-format", format},
                                                           {"outputorder", "normal"},
                                                           {"number-up", "1"},
                                                           {"sides", "one-sided"},
                                                           {"job-sheets", "none"}};
        for (const auto& [name, value] : pinned)
            EXPECT_EQ(testing::attributeOf(attributes, name), value) << job.id << " " << name;
    }
}

// The queues are as odd as they are meant to be: a job sent by lp with no attributes of its
// own comes out other than it went in, its pages reordered, put together, with a banner, or
// printed on both sides. Without this the test above could pass on queues that change nothing.
class QueueDefaults : public ::testing::TestWithParam<QueueVariant> {
protected:
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_P(QueueDefaults, ChangeAJobThatDoesNotPinThem) {
    MORVANE_NEEDS_CUPS_FILTERS();
    MORVANE_NEEDS(groffPresent(), "groff");
    ASSERT_TRUE(cups.running()) << cups.failure();
    TempDir home;
    ASSERT_TRUE(GetParam().make(cups, printer.port(), home));
    testing::writeFile(home.file("doc.ps"), documentOf(Kind::PostScript, home));
    const PrivateCups::Ran sent =
        cups.run({"lp", "-d", "q", home.file("doc.ps")}, {"HOME=" + home.path().string()});
    ASSERT_EQ(sent.status, 0) << sent.output;
    ASSERT_TRUE(printer.waitForJobs(1, kFilteredWait)) << cups.errorLog();
    const std::string job = printer.jobs()[0];
    std::string why;
    const Sides sides = sidesOf(false, job, &why);
    const Sides asSent = {{1}, {2}, {3}, {4}, {5}};
    EXPECT_TRUE(sides != asSent || job.find("/Duplex true") != std::string::npos)
        << ::testing::PrintToString(sides) << why;
}

// Asked for, a form-feed document's bytes go as they are even to a queue with a driver, past
// its filters, and the summary says they did.
class RawBytes : public ::testing::Test {
protected:
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_F(RawBytes, GoToAQueueWithADriverAsTheyAre) {
    MORVANE_NEEDS_CUPS_FILTERS();
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(cups.addPpdQueue("q", printer.port(), kGenericPpd)) << cups.failure();
    TempDir home;
    TerminalSession term(printingThrough(cups, home, {"--print", "--raw", "-d", "q", "doc"},
                                         documentOf(Kind::FormFeed, home)));
    ASSERT_TRUE(term.waitFor([&] { return term.transcript().find(kQuestion) != std::string::npos; },
                             kFilteredWait))
        << term.transcript() << cups.errorLog();
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term, kFilteredWait));
    const auto status = term.waitForExit(kFilteredWait);
    ASSERT_TRUE(status.has_value()) << term.transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2, kFilteredWait)) << term.transcript() << cups.errorLog();
    const auto page = [](int n) {
        return "This is page " + std::to_string(n) + " of the document.\f";
    };
    EXPECT_EQ(printer.jobs()[0], page(1) + page(3) + page(5));
    EXPECT_EQ(printer.jobs()[1], page(2) + page(4));
    EXPECT_NE(term.transcript().find("doc: 5 pages, their bytes as they are, 3 sent to q"),
              std::string::npos)
        << term.transcript();
    for (const PrivateCups::Job& job : cups.queuedJobs("q"))
        EXPECT_EQ(testing::attributeOf(cups.jobAttributes(job.id), "document-format"),
                  "application/vnd.cups-raw");
}

std::vector<QueueVariant> oddQueues() {
    std::vector<QueueVariant> odd;
    for (const QueueVariant& queue : filteredQueues())
        if (std::string_view(queue.name) != "generic") odd.push_back(queue);
    return odd;
}

INSTANTIATE_TEST_SUITE_P(Queues, QueueDefaults, ::testing::ValuesIn(oddQueues()),
                         [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Queues, QueueDelivery, ::testing::ValuesIn(queueCases()), queueCaseName);

}  // namespace
}  // namespace morvane::e2e
