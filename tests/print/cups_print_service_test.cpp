// The print service of CUPS against a real cupsd of the test's own, its queue a stand-in printer
// on a loopback port: what arrives at the printer, and how every refusal reads.

#include "print/print_backends.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

// The string holds times × 256 bytes, NUL included, so its length counts and not a terminator:
// everyByte(1000) is 256,000 bytes long.
std::string everyByte(std::size_t times) {
    std::string bytes;
    for (std::size_t i = 0; i < times; ++i)
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

// A private cupsd with one raw queue, q, to a stand-in printer, and this process pointed at it.
class CupsService : public ::testing::Test {
public:
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        // A fatal failure here ends SetUp, and googletest then skips the test body, so no test
        // runs against a server that failed to start.
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port()));
        for (const std::string& setting : cups.clientSettings()) {
            // The split is at the first equals sign, so a value may itself contain one.
            const std::size_t equals = setting.find('=');
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
    }

    // The caller owns the descriptor and closes it. Calls share the one path, job, so a test
    // sending two files lets the first job end before it prepares the second.
    int fileOf(const std::string& bytes) {
        testing::writeFile(dir.file("job"), bytes);
        const int fd = ::open(dir.file("job").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return fd;
    }

    // Relies on the order of JobState: Stopped and whatever is declared after it count as an end.
    // The result of waitUntil is dropped, so when the wait fails the last state polled is
    // returned, and the caller's comparison reports it.
    JobState waitForEnd(PrintService& service, int job) {
        JobState state = JobState::Pending;
        testing::waitUntil([&] {
            state = service.jobStatus(job).state;
            return state >= JobState::Stopped;
        });
        return state;
    }

    // Members are destroyed in reverse order, so cups goes before the printer its queue points at.
    StandInPrinter printer;
    PrivateCups cups;
    TempDir dir;
};

TEST_F(CupsService, SendsEachJobToThePrinterByteForByte) {
    const auto service = openPrintService();
    service->connect();
    EXPECT_EQ(service->chooseDestination(std::string("q")), "q");
    const DestinationState state = service->destinationState();
    EXPECT_TRUE(state.accepting);
    EXPECT_FALSE(state.paused);
    const std::string first = everyByte(1000);
    const std::string second = "the even pages\f";
    const int firstFd = fileOf(first);
    const int job = service->submit("doc (odd pages)", "application/vnd.cups-raw", firstFd, {});
    ::close(firstFd);
    EXPECT_EQ(waitForEnd(*service, job), JobState::Completed);
    const int secondFd = fileOf(second);
    const int next = service->submit("doc (even pages)", "application/vnd.cups-raw", secondFd, {});
    ::close(secondFd);
    EXPECT_EQ(waitForEnd(*service, next), JobState::Completed);
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_TRUE(printer.jobs()[0] == first) << printer.jobs()[0].size() << " bytes arrived";
    EXPECT_EQ(printer.jobs()[1], second);
}

// Each job is titled as the program asks and typed for CUPS's filters by its document: PDF as one
// already laid out, PostScript by its type, a form-feed document as raw data that no filter
// touches.
TEST_F(CupsService, TitlesAndTypesEachJobAsAsked) {
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    for (const char* format :
         {"application/vnd.cups-raw", "application/pdf", "application/postscript"}) {
        const std::string title = "doc (odd pages)";
        const int fd = fileOf("the pages\f");
        const int job = service->submit(title, format, fd, {});
        ::close(fd);
        const std::map<std::string, std::string> attributes =
            cups.jobAttributes("q-" + std::to_string(job));
        ASSERT_FALSE(attributes.empty()) << cups.failure();
        EXPECT_EQ(testing::attributeOf(attributes, "job-name"), title);
        const std::string sentAs =
            std::string_view(format) == "application/pdf" ? "application/vnd.cups-pdf" : format;
        EXPECT_EQ(testing::attributeOf(attributes, "document-format"), sentAs);
        EXPECT_EQ(service->ticketFor(format).type, sentAs);
    }
}

// The default destination, when none is named, is LPDEST's, then PRINTER's, then the server's.
// PRINTER=lp names the default, not a queue, even where a queue is called lp.
TEST_F(CupsService, ChoosesTheDestinationAsLpDoes) {
    ASSERT_TRUE(cups.addRawQueue("other", printer.port()));
    ASSERT_TRUE(cups.addRawQueue("lp", printer.port()));
    const auto service = openPrintService();
    service->connect();
    for (const char* setting : {static_cast<const char*>(nullptr), "lp"}) {
        if (setting != nullptr) ::setenv("PRINTER", setting, 1);
        try {
            const std::string chosen = service->chooseDestination(std::nullopt);
            ADD_FAILURE() << "a destination without a default: " << chosen;
        } catch (const PrintError& failed) {
            EXPECT_EQ(failed.failure().kind, PrintFailure::Kind::NoDestination);
            EXPECT_NE(failed.failure().remedy.find("'lpoptions -d PRINTER'"), std::string::npos)
                << failed.failure().remedy;
        }
    }
    ASSERT_EQ(cups.run({"lpadmin", "-d", "q"}).status, 0);
    EXPECT_EQ(service->chooseDestination(std::nullopt), "q");
    ::setenv("PRINTER", "other", 1);
    EXPECT_EQ(service->chooseDestination(std::nullopt), "other");
    ::setenv("LPDEST", "q", 1);
    EXPECT_EQ(service->chooseDestination(std::nullopt), "q");
    EXPECT_EQ(service->chooseDestination(std::string("other")), "other");
}

TEST_F(CupsService, AnUnknownDestinationIsToldApartFromAMissingService) {
    const auto service = openPrintService();
    service->connect();
    try {
        service->chooseDestination(std::string("nosuch"));
        ADD_FAILURE() << "an unknown destination chosen";
    } catch (const PrintError& failed) {
        EXPECT_EQ(failed.failure().kind, PrintFailure::Kind::UnknownDestination);
        EXPECT_EQ(failed.failure().destination, "nosuch");
        EXPECT_EQ(failed.failure().remedy, "'lpstat -p' lists them");
    }
    ::setenv("CUPS_SERVER", dir.file("no-such.sock").c_str(), 1);
    const auto unreachable = openPrintService();
    try {
        unreachable->connect();
        ADD_FAILURE() << "connected to a socket nobody listens on";
    } catch (const PrintError& failed) {
        EXPECT_EQ(failed.failure().kind, PrintFailure::Kind::NoService);
        EXPECT_EQ(failed.failure().destination, dir.file("no-such.sock"));
        EXPECT_EQ(failed.failure().service, "CUPS");
    }
}

TEST_F(CupsService, ReportsAPausedOrRejectingDestinationWithItsReason) {
    ASSERT_EQ(cups.run({"cupsdisable", "-r", "paper jam", "q"}).status, 0);
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    DestinationState state = service->destinationState();
    EXPECT_TRUE(state.paused);
    EXPECT_EQ(state.message, "paper jam");
    EXPECT_EQ(state.remedy, "cupsenable");
    ASSERT_EQ(cups.run({"cupsenable", "q"}).status, 0);
    ASSERT_EQ(cups.run({"cupsreject", "-r", "tray removed", "q"}).status, 0);
    state = service->destinationState();
    EXPECT_FALSE(state.paused);
    EXPECT_FALSE(state.accepting);
    EXPECT_EQ(state.remedy, "cupsaccept");
    // CUPS says "none" when there is no reason; the service says nothing.
    EXPECT_EQ(state.reasons, "");
    ASSERT_EQ(cups.run({"cupsaccept", "q"}).status, 0);
    EXPECT_EQ(service->destinationState().remedy, "");
}

// A printer that stops answering holds its job processing; cancelling it ends it.
TEST_F(CupsService, CancelsAJobThatThePrinterHolds) {
    printer.stopReading();
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    const int fd = fileOf(everyByte(8000));
    const int job = service->submit("doc (odd pages)", "application/vnd.cups-raw", fd, {});
    ::close(fd);
    ASSERT_TRUE(
        testing::waitUntil([&] { return service->jobStatus(job).state == JobState::Processing; }));
    service->cancel(job);
    EXPECT_EQ(waitForEnd(*service, job), JobState::Canceled);
}

// A held job stays on the server, none of it at the printer, while jobs sent after it print;
// released, it prints whole. The job sent after it is what shows, without a wait on the clock,
// that the printer had the chance to get it.
TEST_F(CupsService, HoldsAJobUntilItIsReleased) {
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    const std::string backs = everyByte(500);
    const int heldFd = fileOf(backs);
    const int held =
        service->submitHeld("doc (even pages)", "application/vnd.cups-raw", heldFd, {});
    ::close(heldFd);
    EXPECT_EQ(service->jobStatus(held).state, JobState::Held);
    EXPECT_EQ(
        testing::attributeOf(cups.jobAttributes("q-" + std::to_string(held)), "job-hold-until"),
        "indefinite");
    const int laterFd = fileOf("sent after it\f");
    const int later = service->submit("other", "application/vnd.cups-raw", laterFd, {});
    ::close(laterFd);
    EXPECT_EQ(waitForEnd(*service, later), JobState::Completed);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(service->jobStatus(held).state, JobState::Held);
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{"sent after it\f"});
    service->release(held);
    EXPECT_EQ(waitForEnd(*service, held), JobState::Completed);
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_TRUE(printer.jobs()[1] == backs) << printer.jobs()[1].size() << " bytes arrived";
}

// A held job cancelled never reaches the printer, and a job released that is no longer there is
// refused.
TEST_F(CupsService, CancelsAHeldJob) {
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    const int heldFd = fileOf("the even pages\f");
    const int held =
        service->submitHeld("doc (even pages)", "application/vnd.cups-raw", heldFd, {});
    ::close(heldFd);
    service->cancel(held);
    EXPECT_EQ(waitForEnd(*service, held), JobState::Canceled);
    EXPECT_THROW(service->release(held), PrintError);
    const int laterFd = fileOf("sent after it\f");
    const int later = service->submit("other", "application/vnd.cups-raw", laterFd, {});
    ::close(laterFd);
    EXPECT_EQ(waitForEnd(*service, later), JobState::Completed);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{"sent after it\f"});
}

// The user's job options reach the job as cupsd keeps it, as lp -o gives them; one that names a
// pinned attribute, or the hold, is overruled, and the ticket that the dry run shows says what
// was sent.
struct JobOptionsCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> onTheJob;  // attribute, as ipptool shows it
    std::vector<std::string> inTheTicket;                       // after the pinned ones
};
void PrintTo(const JobOptionsCase& c, std::ostream* out) { *out << c.name; }

class JobOptions : public CupsService, public ::testing::WithParamInterface<JobOptionsCase> {};

TEST_P(JobOptions, ReachTheJobUnderThePinnedOnes) {
    const JobOptionsCase& c = GetParam();
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    service->setJobOptions(c.options);
    const int fd = fileOf("the pages\f");
    const int job = service->submit("doc (odd pages)", "application/vnd.cups-raw", fd, {});
    ::close(fd);
    const std::map<std::string, std::string> attributes =
        cups.jobAttributes("q-" + std::to_string(job));
    ASSERT_FALSE(attributes.empty()) << cups.failure();
    for (const auto& [name, value] : c.onTheJob)
        EXPECT_EQ(testing::attributeOf(attributes, name), value) << name;
    EXPECT_EQ(waitForEnd(*service, job), JobState::Completed);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{"the pages\f"});
    std::vector<std::string> expected{"outputorder=normal", "number-up=1", "sides=one-sided",
                                      "job-sheets=none", "copies=1"};
    expected.insert(expected.end(), c.inTheTicket.begin(), c.inTheTicket.end());
    EXPECT_EQ(service->ticketFor("application/vnd.cups-raw").attributes, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, JobOptions,
    ::testing::Values(JobOptionsCase{"none", {}, {{"copies", "1"}, {"media", "(none)"}}, {}},
                      JobOptionsCase{"media", {"media=A5"}, {{"media", "A5"}}, {"media=A5"}},
                      JobOptionsCase{"bare_name_is_true",
                                     {"fit-to-page", "media=A5"},
                                     {{"fit-to-page", "true"}, {"media", "A5"}},
                                     {"fit-to-page=true", "media=A5"}},
                      JobOptionsCase{"no_name_is_false",
                                     {"nofit-to-page"},
                                     {{"fit-to-page", "false"}},
                                     {"fit-to-page=false"}},
                      JobOptionsCase{"later_replaces_earlier",
                                     {"media=A5", "media=A4"},
                                     {{"media", "A4"}},
                                     {"media=A4"}},
                      JobOptionsCase{"pinned_win",
                                     {"copies=4", "sides=two-sided-long-edge", "number-up=2",
                                      "outputorder=reverse", "job-sheets=standard", "media=A5"},
                                     {{"copies", "1"},
                                      {"sides", "one-sided"},
                                      {"number-up", "1"},
                                      {"outputorder", "normal"},
                                      {"job-sheets", "none"},
                                      {"media", "A5"}},
                                     {"media=A5"}},
                      JobOptionsCase{"no_hold_but_ours",
                                     {"job-hold-until=indefinite"},
                                     {{"job-hold-until", "no-hold"}},
                                     {}}),
    [](const auto& param) { return std::string(param.param.name); });

// A queue whose own default makes copies still prints one of each job: the program makes its
// copies itself.
TEST_F(CupsService, PrintsOneCopyWhateverTheQueueSays) {
    ASSERT_TRUE(cups.addRawQueue("three", printer.port()));
    ASSERT_EQ(cups.run({"lpadmin", "-p", "three", "-o", "copies-default=3"}).status, 0);
    ASSERT_EQ(testing::attributeOf(cups.printerAttributes("three"), "copies-default"), "3");
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("three"));
    const int fd = fileOf("the pages\f");
    const int job = service->submit("doc (odd pages)", "application/vnd.cups-raw", fd, {});
    ::close(fd);
    EXPECT_EQ(testing::attributeOf(cups.jobAttributes("three-" + std::to_string(job)), "copies"),
              "1");
    EXPECT_EQ(waitForEnd(*service, job), JobState::Completed);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{"the pages\f"});
}

// An upload stopped part way is never finished as a document, whose part would print: the job is
// cancelled with none of its pages at the printer, and the failure names it.
TEST_F(CupsService, AnUploadStoppedPartWayPrintsNothingOfIt) {
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    const int fd = fileOf(everyByte(4000));  // some sixteen pieces
    int asked = 0;
    try {
        service->submit("doc (odd pages)", "application/vnd.cups-raw", fd,
                        [&] { return ++asked == 3; });
        ADD_FAILURE() << "the upload was not stopped";
    } catch (const PrintError& failed) {
        EXPECT_EQ(failed.failure().kind, PrintFailure::Kind::Interrupted);
        ASSERT_GT(failed.failure().job, 0);
        EXPECT_EQ(waitForEnd(*service, failed.failure().job), JobState::Canceled);
        // What cupsd took of it: a finished part would be a document that could print.
        const std::map<std::string, std::string> attributes =
            cups.jobAttributes("q-" + std::to_string(failed.failure().job));
        EXPECT_EQ(testing::attributeOf(attributes, "number-of-documents"), "0") << cups.failure();
        EXPECT_EQ(testing::attributeOf(attributes, "job-k-octets"), "0");
    }
    ::close(fd);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(printer.connections(), 0u);
}

// A job that fails while it is sent is cancelled in the queue, and the failure names it; nothing
// of it reaches the printer, which gets the next job first.
struct BrokenUploadCase {
    const char* name;
    // The descriptor submit reads, made in the directory; and when the upload is to stop.
    std::function<int(CupsService&)> document;
    std::function<bool(int asked)> interrupted;
    PrintFailure::Kind kind;
    const char* detail;
};
void PrintTo(const BrokenUploadCase& c, std::ostream* out) { *out << c.name; }

class BrokenUploads : public CupsService, public ::testing::WithParamInterface<BrokenUploadCase> {};

TEST_P(BrokenUploads, CancelTheJobTheyMade) {
    const BrokenUploadCase& c = GetParam();
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("q"));
    const int fd = c.document(*this);
    ASSERT_GE(fd, 0);
    int asked = 0;
    int job = 0;
    try {
        service->submit("doc (odd pages)", "application/vnd.cups-raw", fd,
                        [&] { return c.interrupted(++asked); });
        ADD_FAILURE() << "the job was sent";
    } catch (const PrintError& failed) {
        EXPECT_EQ(failed.failure().kind, c.kind);
        EXPECT_EQ(failed.failure().destination, "q");
        EXPECT_NE(failed.failure().detail.find(c.detail), std::string::npos)
            << failed.failure().detail;
        job = failed.failure().job;
    }
    ::close(fd);
    ASSERT_NE(job, 0);
    EXPECT_EQ(waitForEnd(*service, job), JobState::Canceled);
    const std::vector<PrivateCups::Job> jobs = cups.queuedJobs("q");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].completed) << jobs[0].alerts;
    EXPECT_EQ(testing::attributeOf(cups.jobAttributes(jobs[0].id), "job-state"), "canceled");
    // The queue goes in order: had any of the broken job gone out, it would come first.
    const int next = fileOf("the next job\f");
    service->submit("next", "application/vnd.cups-raw", next, {});
    ::close(next);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{"the next job\f"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenUploads,
    ::testing::Values(BrokenUploadCase{
                          "interrupted_after_the_first_piece",
                          [](CupsService& test) { return test.fileOf(everyByte(4096)); },
                          [](int asked) { return asked > 1; }, PrintFailure::Kind::Interrupted, ""},
                      BrokenUploadCase{"unreadable_document",
                                       [](CupsService& test) {
                                           return ::open(test.dir.path().c_str(),
                                                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                                       },
                                       [](int) { return false; }, PrintFailure::Kind::Refused,
                                       "reading the pages to print: Is a directory"}),
    [](const auto& param) { return std::string(param.param.name); });

// What a destination is, as cupsd reports it: a raw queue has no driver; a queue with one has
// its PPD's paper, or the one its default media names, whatever the user's lpoptions say (they
// are not sent with the program's jobs).
struct TraitsCase {
    const char* name;
    std::function<bool(PrivateCups&, int port, const TempDir& home)> make;
    bool raw;
    double width;
    double height;
};
void PrintTo(const TraitsCase& c, std::ostream* out) { *out << c.name; }

class DestinationTraitsOf : public CupsService, public ::testing::WithParamInterface<TraitsCase> {};

TEST_P(DestinationTraitsOf, ReadAsCupsdHasThem) {
    const TraitsCase& c = GetParam();
    TempDir home;
    ASSERT_TRUE(c.make(cups, printer.port(), home)) << cups.failure();
    const char* before = std::getenv("HOME");
    const std::string ownHome = before != nullptr ? before : "";
    ::setenv("HOME", home.path().c_str(), 1);
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("t"));
    const DestinationTraits traits = service->destinationTraits();
    if (before != nullptr)
        ::setenv("HOME", ownHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(traits.raw, c.raw);
    EXPECT_NEAR(traits.paperWidth, c.width, 0.5);
    EXPECT_NEAR(traits.paperHeight, c.height, 0.5);
}

constexpr const char* kGeneric = "drv:///sample.drv/generic.ppd";

INSTANTIATE_TEST_SUITE_P(
    Queues, DestinationTraitsOf,
    ::testing::Values(TraitsCase{"raw",
                                 [](PrivateCups& cups, int port, const TempDir&) {
                                     return cups.addRawQueue("t", port);
                                 },
                                 true, 0, 0},
                      TraitsCase{"generic_postscript",
                                 [](PrivateCups& cups, int port, const TempDir&) {
                                     return cups.addPpdQueue("t", port, kGeneric);
                                 },
                                 false, 612, 792},
                      TraitsCase{"generic_postscript_a4_media",
                                 [](PrivateCups& cups, int port, const TempDir&) {
                                     return cups.addPpdQueue("t", port, kGeneric,
                                                             {"media-default=iso_a4_210x297mm"});
                                 },
                                 false, 595.28, 841.89},
                      TraitsCase{"generic_postscript_a4_page_size",
                                 [](PrivateCups& cups, int port, const TempDir&) {
                                     return cups.addPpdQueue("t", port, kGeneric, {"PageSize=A4"});
                                 },
                                 false, 595.28, 841.89},
                      TraitsCase{"generic_postscript_a4_in_lpoptions",
                                 [](PrivateCups& cups, int port, const TempDir& home) {
                                     return cups.addPpdQueue("t", port, kGeneric) &&
                                            cups.run({"lpoptions", "-p", "t", "-o",
                                                      "media=iso_a4_210x297mm"},
                                                     {"HOME=" + home.path().string()})
                                                    .status == 0;
                                 },
                                 false, 612, 792},
                      TraitsCase{"pdf_printer",
                                 [](PrivateCups& cups, int port, const TempDir&) {
                                     return cups.addPpdQueue("t", port, testing::kPdfPrinterPpd);
                                 },
                                 false, 612, 792}),
    [](const auto& param) { return std::string(param.param.name); });

// How a destination says it delivers paper, as cupsd reports it: a PPD that outputs in reverse
// order is a printer that stacks face up, a plain one face down; a queue's own default page
// delivery says the face it names; a raw queue says nothing. Each has the printer's uuid.
struct DeliveryCase {
    const char* name;
    std::function<bool(PrivateCups&, int port, const TempDir& home)> make;
    PaperDelivery delivery;
    const char* said;
};
void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.name; }

class DeliveryOf : public CupsService, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryOf, ReadAsCupsdReportsIt) {
    const DeliveryCase& c = GetParam();
    TempDir home;
    ASSERT_TRUE(c.make(cups, printer.port(), home)) << cups.failure();
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("t"));
    const DestinationTraits traits = service->destinationTraits();
    EXPECT_EQ(traits.delivery, c.delivery) << traits.deliverySaid;
    EXPECT_EQ(traits.deliverySaid, c.said);
    const std::map<std::string, std::string> reported = cups.printerAttributes("t");
    const auto uuid = reported.find("printer-uuid");
    ASSERT_NE(uuid, reported.end());
    EXPECT_TRUE(traits.uuid.starts_with("urn:uuid:")) << traits.uuid;
    EXPECT_EQ(traits.uuid, uuid->second);
}

// The generic PPD, said to output its pages last first.
bool addReversedQueue(PrivateCups& cups, int port, const TempDir& home) {
    if (!cups.addPpdQueue("t", port, kGeneric)) return false;
    std::string ppd = cups.ppdOf("t");
    const std::size_t order = ppd.find("*DefaultOutputOrder:");
    if (order != std::string::npos) ppd.erase(order, ppd.find('\n', order) + 1 - order);
    testing::writeFile(home.file("reversed.ppd"), ppd + "*DefaultOutputOrder: Reverse\n");
    return cups.addPpdQueue("t", port, home.file("reversed.ppd")) &&
           cups.ppdOf("t").find("*DefaultOutputOrder: Reverse") != std::string::npos;
}

// The generic PPD with two output bins, the default one stacking in reverse order: what a
// driver says of its bins, which cupsd does not pass on.
bool addBinsQueue(PrivateCups& cups, int port, const TempDir& home) {
    if (!cups.addPpdQueue("t", port, kGeneric)) return false;
    testing::writeFile(home.file("bins.ppd"),
                       cups.ppdOf("t") +
                           "*OpenUI *OutputBin/Output Bin: PickOne\n"
                           "*OrderDependency: 10 AnySetup *OutputBin\n"
                           "*DefaultOutputBin: Rear\n"
                           "*OutputBin Upper/Top Tray: \"<</OutputType (Upper)>>setpagedevice\"\n"
                           "*OutputBin Rear/Rear Tray: \"<</OutputType (Rear)>>setpagedevice\"\n"
                           "*CloseUI: *OutputBin\n"
                           "*PageStackOrder Upper: Normal\n"
                           "*PageStackOrder Rear: Reverse\n");
    return cups.addPpdQueue("t", port, home.file("bins.ppd"));
}

INSTANTIATE_TEST_SUITE_P(
    Queues, DeliveryOf,
    ::testing::Values(DeliveryCase{"raw",
                                   [](PrivateCups& cups, int port, const TempDir&) {
                                       return cups.addRawQueue("t", port);
                                   },
                                   PaperDelivery::Unknown, ""},
                      DeliveryCase{"generic_postscript",
                                   [](PrivateCups& cups, int port, const TempDir&) {
                                       return cups.addPpdQueue("t", port, kGeneric);
                                   },
                                   PaperDelivery::FaceDown, "output-bin-default=face-down"},
                      // cupsd names a PPD's bins but reports no tray to say how each stacks.
                      DeliveryCase{"ppd_with_named_bins", addBinsQueue, PaperDelivery::Unknown, ""},
                      DeliveryCase{"reverse_output_order_ppd", addReversedQueue,
                                   PaperDelivery::FaceUp, "output-bin-default=face-up"},
                      DeliveryCase{"page_delivery_face_up",
                                   [](PrivateCups& cups, int port, const TempDir&) {
                                       return cups.addPpdQueue(
                                           "t", port, kGeneric,
                                           {"page-delivery-default=reverse-order-face-up"});
                                   },
                                   PaperDelivery::FaceUp,
                                   "page-delivery-default=reverse-order-face-up"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvane
