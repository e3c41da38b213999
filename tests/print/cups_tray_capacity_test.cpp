// What the print service reads from a printer that cupsd cannot stand in for (it reports no trays
// for its own queues, and holds every job it is asked to): how many sheets the trays hold, and a
// job whose hold is ignored.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "print/ipp_printer_stand_in.hpp"
#include "print/print_backends.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

struct ReportedCase {
    const char* name;
    std::vector<std::string> inputTrays;
    std::vector<std::string> outputTrays;
    int capacity;
};
void PrintTo(const ReportedCase& c, std::ostream* out) { *out << c.name; }

// The print service pointed at the test's printer, and back at what it was after.
class IppPrinter : public ::testing::Test {
public:
    void SetUp() override {
        for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT"})
            if (const char* value = std::getenv(name)) before_.emplace_back(name, value);
        ::unsetenv("CUPS_SERVERROOT");
    }
    void TearDown() override {
        ::unsetenv("CUPS_SERVER");
        for (const auto& [name, value] : before_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> before_;
};

class TraysReported : public IppPrinter, public ::testing::WithParamInterface<ReportedCase> {};

TEST_P(TraysReported, GiveTheCapacityOfTheSmallest) {
    const ReportedCase& c = GetParam();
    testing::IppPrinterStandIn printer(c.inputTrays, c.outputTrays);
    ASSERT_GT(printer.port(), 0);
    ::setenv("CUPS_SERVER", printer.server().c_str(), 1);
    const auto service = openPrintService();
    service->connect();
    EXPECT_EQ(service->chooseDestination(std::string("t")), "t");
    EXPECT_EQ(service->destinationTraits().trayCapacity, c.capacity);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, TraysReported,
    ::testing::Values(
        ReportedCase{"no_trays", {}, {}, 0},
        ReportedCase{"two_input_trays",
                     {"type=sheetFeedAutoRemovableTray;mediafeed=0;mediaxfeed=0;maxcapacity=250;"
                      "level=-2;status=0;name=Tray1;",
                      "type=sheetFeedAutoRemovableTray;maxcapacity=500;level=-2;name=Tray2;"},
                     {},
                     250},
        ReportedCase{"the_output_bin_holds_fewer",
                     {"type=sheetFeedAutoRemovableTray;maxcapacity=250;name=Tray1;"},
                     {"type=unRemovableBin;maxcapacity=100;remaining=-3;name=Face Down;"},
                     100},
        ReportedCase{"none_says_how_many",
                     {"type=sheetFeedAutoRemovableTray;maxcapacity=-2;name=Tray1;"},
                     {"type=unRemovableBin;maxcapacity=-2;name=Face Down;"},
                     0}),
    [](const auto& param) { return std::string(param.param.name); });

// A printer that takes the job but not its hold would print the backs at once, while the stack is
// still in the user's hands: the job is cancelled before any page is sent, and the failure is a
// refusal, so that the backs are sent when the user asks for them.
TEST_F(IppPrinter, AJobWhoseHoldIsIgnoredIsCancelledUnsent) {
    testing::IppPrinterStandIn printer({}, {});
    ASSERT_GT(printer.port(), 0);
    ::setenv("CUPS_SERVER", printer.server().c_str(), 1);
    const auto service = openPrintService();
    service->connect();
    service->chooseDestination(std::string("t"));
    testing::TempDir dir;
    testing::writeFile(dir.file("job"), "the even pages\f");
    const int fd = ::open(dir.file("job").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    try {
        service->submitHeld("doc (even pages)", "application/vnd.cups-raw", fd, {});
        ADD_FAILURE() << "a job sent held that the printer does not hold";
    } catch (const PrintError& failed) {
        EXPECT_EQ(failed.failure().kind, PrintFailure::Kind::Refused);
        EXPECT_EQ(failed.failure().job, testing::IppPrinterStandIn::kJob);
    }
    ::close(fd);
    const std::vector<ipp_op_t> asked = printer.operations();
    const auto created = std::find(asked.begin(), asked.end(), IPP_OP_CREATE_JOB);
    ASSERT_NE(created, asked.end());
    EXPECT_NE(std::find(created, asked.end(), IPP_OP_CANCEL_JOB), asked.end());
    EXPECT_EQ(std::find(asked.begin(), asked.end(), IPP_OP_SEND_DOCUMENT), asked.end());
}

}  // namespace
}  // namespace morvane
