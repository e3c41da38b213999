// The private print service that the printing tests run against: a cupsd of the test's own with a
// raw queue to a stand-in network printer.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;
using testing::waitUntil;
using testing::writeFile;

// Every byte value, then pseudo-random bytes up to `size`. It starts as PostScript would, which
// CUPS would convert were the queue not raw.
std::string everyByte(std::size_t size, unsigned seed = 7) {
    // The opening line is 15 bytes and the run of values 256, so anything under 271 asked for
    // still gives 271 bytes. Above that, `size` is the exact total length.
    std::string bytes = "%!PS-Adobe-3.0\n";
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    // A fixed seed makes the filler the same on each run, so a failure can be repeated. Two seeds
    // give texts that differ after the common first 271 bytes.
    std::mt19937 random(seed);
    while (bytes.size() < size) bytes += static_cast<char>(random() & 0xff);
    return bytes;
}

::testing::AssertionResult withRawQueue(PrivateCups& cups, const StandInPrinter& printer,
                                        const std::string& queue = "q") {
    // The checks go from the printer to cupsd to the queue, so the message names the first thing
    // that is not there. A port of 0 stands for a printer that is not listening, and must not be
    // put in a queue's address.
    if (printer.port() == 0) return ::testing::AssertionFailure() << "the printer is not listening";
    if (!cups.running()) return ::testing::AssertionFailure() << cups.failure();
    if (!cups.addRawQueue(queue, printer.port()))
        return ::testing::AssertionFailure() << cups.failure();
    return ::testing::AssertionSuccess();
}

// The id lp gave, or a failure with what lp said.
std::string sent(const PrivateCups& cups, const std::string& queue, const std::string& file) {
    std::string why;
    const std::string id = cups.sendRaw(queue, file, &why);
    // The check is not fatal, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. After a failure the caller goes on with an empty id.
    EXPECT_FALSE(id.empty()) << why;
    return id;
}

// A job that is not listed gives false just as an unfinished one does, so this can be polled with
// waitUntil. A canceled job counts as completed too, which the test of the printer that stopped
// reading relies on.
bool completed(const PrivateCups& cups, const std::string& queue, const std::string& id) {
    for (const PrivateCups::Job& job : cups.queuedJobs(queue))
        if (job.id == id) return job.completed;
    return false;
}

// Neither running nor a zombie: the process was reaped.
bool gone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// A client of the stand-in printer, as the socket backend is one.
int connectTo(int port) {
    // Close-on-exec keeps the descriptor out of programs the test starts. A copy held by one of
    // them would keep the connection open after the test closed its own, and the printer counts a
    // job at the close.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // A failure is recorded without ending the test, and the descriptor is returned all the same,
    // -1 if there was no socket. The short circuit keeps the errno of socket() for the message in
    // that case.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
    return fd;
}

// Sends the whole of `bytes` by going on from where the last send stopped. The ASSERT leaves only
// this function, so the caller runs on after a failure, with the failure recorded.
void sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One send may take only part of a large text, hence the offset and the remaining length.
        // MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error; otherwise
        // SIGPIPE would end the whole test program.
        const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // A signal that arrives before any byte was taken is no failure: nothing was sent, `done`
        // is unchanged and the same piece is tried again.
        if (put < 0 && errno == EINTR) continue;
        ASSERT_GT(put, 0) << std::strerror(errno);
        done += static_cast<std::size_t>(put);
    }
}

// Two connections are open at once and the later one closes first, so order of closing can be told
// from order of connecting. Both have bytes under way before either ends, which would also show up
// a printer that mixed them.
TEST(PrintService, StandInPrinterKeepsEachConnectionAsOneJobInTheOrderTheyClose) {
    StandInPrinter printer;
    ASSERT_NE(printer.port(), 0);
    const std::string big = everyByte(300 * 1024);
    const int first = connectTo(printer.port());
    const int second = connectTo(printer.port());
    sendAll(first, big);
    sendAll(second, "second");
    ::close(second);
    // The first connection stays open until the second is counted as a job. Closing both without
    // this wait would leave their order to chance.
    ASSERT_TRUE(printer.waitForJobs(1));
    ::close(first);
    ASSERT_TRUE(printer.waitForJobs(2));
    // A connection that closes without sending is a job of its own with no bytes, so a stray
    // connection shows in the count of jobs.
    const int empty = connectTo(printer.port());
    ::close(empty);
    ASSERT_TRUE(printer.waitForJobs(3));
    const std::vector<std::string> jobs = printer.jobs();
    ASSERT_EQ(jobs.size(), 3u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which here can be
    // hundreds of kilobytes of binary. The message gives the size instead.
    EXPECT_TRUE(jobs[0] == "second") << jobs[0].size() << " bytes";
    EXPECT_EQ(jobs[1].size(), big.size());
    EXPECT_TRUE(jobs[1] == big) << "the bytes differ";
    EXPECT_TRUE(jobs[2].empty()) << jobs[2].size() << " bytes";
    EXPECT_EQ(printer.connections(), 3u);
}

TEST(PrintService, StandInPrinterThatStoppedReadingAcceptsButTakesNothing) {
    StandInPrinter printer;
    ASSERT_NE(printer.port(), 0);
    const int before = connectTo(printer.port());
    sendAll(before, "half a job");
    // The connection must have been accepted before the printer stops reading, so that the test
    // covers one connection from before the stop and one from after it.
    ASSERT_TRUE(waitUntil([&] { return printer.connections() == 1; }));
    printer.stopReading();
    const int after = connectTo(printer.port());
    // This send succeeds although nobody reads: the kernel's socket buffers hold so few bytes.
    // Only a text larger than the buffers would block here.
    sendAll(after, "never read");
    ::close(after);
    ::close(before);
    ASSERT_TRUE(waitUntil([&] { return printer.connections() == 2; }));
    // That nothing arrives can only be watched for a while. The 300 ms are spent in full on each
    // passing run, so they are kept short.
    EXPECT_FALSE(printer.waitForJobs(1, std::chrono::milliseconds(300)));
    EXPECT_TRUE(printer.jobs().empty());
}

TEST(PrintService, RawJobReachesThePrinterWithExactlyItsBytesAndIsListedAsCompleted) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter printer;
    // Locals are destroyed in reverse order, so with the printer declared first, cupsd stops while
    // the printer it sends to still exists.
    PrivateCups cups;
    ASSERT_TRUE(withRawQueue(cups, printer));
    TempDir files;
    const std::string bytes = everyByte(384 * 1024);
    writeFile(files.file("document"), bytes);

    const std::string id = sent(cups, "q", files.file("document"));
    // A job id is the queue's name and a number that cupsd counts up from 1. The first job of a
    // fresh server is therefore q-1, which also shows that no earlier state was taken over.
    ASSERT_EQ(id, "q-1");
    ASSERT_TRUE(printer.waitForJobs(1)) << cups.errorLog();
    const std::vector<std::string> jobs = printer.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].size(), bytes.size());
    EXPECT_TRUE(jobs[0] == bytes) << "the bytes differ";
    EXPECT_EQ(printer.connections(), 1u);

    // The printer has its bytes before cupsd has noted the end of the job, so the state is polled
    // for rather than read once.
    ASSERT_TRUE(waitUntil([&] { return completed(cups, "q", id); })) << cups.errorLog();
    const PrivateCups::Ran finished = cups.run({"lpstat", "-W", "completed", "-o", "q"});
    EXPECT_EQ(finished.status, 0);
    // The space after the id keeps q-1 from matching a longer id such as q-10.
    EXPECT_NE(finished.output.find(id + " "), std::string::npos) << finished.output;
    const PrivateCups::Ran pending = cups.run({"lpstat", "-W", "not-completed", "-o", "q"});
    EXPECT_EQ(pending.output.find(id + " "), std::string::npos) << pending.output;

    // What the job was sent as, read back from cupsd: lp titles it by the file's name.
    const std::map<std::string, std::string> attributes = cups.jobAttributes(id);
    EXPECT_EQ(testing::attributeOf(attributes, "job-name"), "document") << cups.failure();
    EXPECT_EQ(testing::attributeOf(attributes, "document-format"), "application/vnd.cups-raw");
    // An id the server does not know gives an empty map, and failure() then names that id.
    EXPECT_TRUE(cups.jobAttributes("q-99").empty());
    EXPECT_NE(cups.failure().find("q-99"), std::string::npos) << cups.failure();
}

TEST(PrintService, TwoJobsArriveAsTwoJobsInTheOrderSent) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter printer;
    PrivateCups cups;
    ASSERT_TRUE(withRawQueue(cups, printer));
    TempDir files;
    // The texts differ from their first byte and in length, 10 + 131072 bytes against 11 + 98304,
    // so swapped, joined or cut jobs cannot pass for the right ones.
    const std::string odd = "odd pages\f" + everyByte(128 * 1024, 1);
    const std::string even = "even pages\f" + everyByte(96 * 1024, 2);
    writeFile(files.file("odd"), odd);
    writeFile(files.file("even"), even);

    const std::string first = sent(cups, "q", files.file("odd"));
    const std::string second = sent(cups, "q", files.file("even"));
    ASSERT_TRUE(printer.waitForJobs(2)) << cups.errorLog();
    const std::vector<std::string> jobs = printer.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0] == odd) << "the first job holds " << jobs[0].size() << " bytes";
    EXPECT_TRUE(jobs[1] == even) << "the second job holds " << jobs[1].size() << " bytes";

    // Waiting for the second job is enough: a queue prints one job at a time, so the first has
    // ended before the second begins. The checks below confirm it.
    ASSERT_TRUE(waitUntil([&] { return completed(cups, "q", second); }));
    const std::vector<PrivateCups::Job> listed = cups.queuedJobs("q");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, first);
    EXPECT_EQ(listed[1].id, second);
    EXPECT_TRUE(listed[0].completed);
    EXPECT_TRUE(listed[1].completed);
}

TEST(PrintService, DisabledQueueShowsItsReasonAndHoldsJobsUntilEnabled) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter printer;
    PrivateCups cups;
    ASSERT_TRUE(withRawQueue(cups, printer));
    TempDir files;
    writeFile(files.file("document"), "after the jam\f");

    // Disabling stops the printing but not the accepting: the job sent below still gets an id and
    // waits. Rejecting, in the next test, is the other way round.
    const PrivateCups::Ran disabled = cups.run({"cupsdisable", "-r", "paper jam", "q"});
    ASSERT_EQ(disabled.status, 0) << disabled.output;
    const PrivateCups::Ran shown = cups.run({"lpstat", "-p", "q", "-l"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.output.find("disabled"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("paper jam"), std::string::npos) << shown.output;

    const std::string id = sent(cups, "q", files.file("document"));
    const std::vector<PrivateCups::Job> held = cups.queuedJobs("q");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].id, id);
    EXPECT_FALSE(held[0].completed);
    EXPECT_FALSE(printer.waitForJobs(1, std::chrono::milliseconds(300)));

    const PrivateCups::Ran enabled = cups.run({"cupsenable", "q"});
    ASSERT_EQ(enabled.status, 0) << enabled.output;
    ASSERT_TRUE(printer.waitForJobs(1)) << cups.errorLog();
    EXPECT_EQ(printer.jobs()[0], "after the jam\f");
    // Enabling the queue also clears the reason, so an old "paper jam" is not shown for a queue
    // that prints again.
    EXPECT_EQ(cups.run({"lpstat", "-p", "q"}).output.find("paper jam"), std::string::npos);
}

TEST(PrintService, RejectingQueueRefusesNewJobs) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter printer;
    PrivateCups cups;
    ASSERT_TRUE(withRawQueue(cups, printer));
    TempDir files;
    writeFile(files.file("document"), "refused\f");

    ASSERT_EQ(cups.run({"cupsreject", "-r", "out of paper", "q"}).status, 0);
    // lp is run directly because a refusal is what is expected here; sent() would record the
    // missing id as a failure.
    const PrivateCups::Ran refused =
        cups.run({"lp", "-d", "q", "-o", "raw", files.file("document")});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("not accepting jobs"), std::string::npos) << refused.output;
    EXPECT_TRUE(cups.queuedJobs("q").empty());

    ASSERT_EQ(cups.run({"cupsaccept", "q"}).status, 0);
    EXPECT_FALSE(sent(cups, "q", files.file("document")).empty());
    EXPECT_TRUE(printer.waitForJobs(1)) << cups.errorLog();
}

TEST(PrintService, JobToAPrinterThatStoppedReadingStaysPrintingUntilCanceled) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter printer;
    // The optional lets the test stop cupsd partway with reset() and then look at what is left.
    std::optional<PrivateCups> cups(std::in_place);
    ASSERT_TRUE(withRawQueue(*cups, printer));
    TempDir files;
    // More than the socket buffers hold, so that the backend is stuck writing.
    writeFile(files.file("document"), everyByte(8 * 1024 * 1024));
    // Reading must stop before the job is sent, or the printer could take some or all of it first.
    printer.stopReading();

    const std::string id = sent(*cups, "q", files.file("document"));
    ASSERT_TRUE(waitUntil([&] { return printer.connections() == 1; })) << cups->errorLog();
    // The connection alone does not show how cupsd sees the job, so its alerts are polled as well
    // until they say that it is printing.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<PrivateCups::Job> listed = cups->queuedJobs("q");
        return listed.size() == 1 && listed[0].alerts.find("job-printing") != std::string::npos;
    }));
    EXPECT_FALSE(completed(*cups, "q", id));
    EXPECT_TRUE(printer.jobs().empty());

    const PrivateCups::Ran canceled = cups->run({"cancel", id});
    EXPECT_EQ(canceled.status, 0) << canceled.output;
    EXPECT_TRUE(waitUntil([&] { return completed(*cups, "q", id); })) << cups->errorLog();

    // Stopping with the backend still connected leaves nothing running either.
    sent(*cups, "q", files.file("document"));
    // The canceled job made the first connection. The second shows that the backend for the new
    // job is connected when cupsd is stopped.
    ASSERT_TRUE(waitUntil([&] { return printer.connections() == 2; }));
    const pid_t pid = cups->pid();
    cups.reset();
    EXPECT_TRUE(gone(pid));
}

TEST(PrintService, AnswersAsSoonAsItIsConstructed) {
    MORVANE_NEEDS_CUPS();
    // cupsd takes some milliseconds to listen; a few rounds give a premature return its chance.
    for (int round = 0; round < 5; ++round) {
        PrivateCups cups;
        // There is deliberately no waitUntil in this loop: polling would hide a constructor that
        // returned before the server was ready.
        ASSERT_TRUE(std::filesystem::exists(cups.socket())) << "round " << round;
        ASSERT_TRUE(cups.running()) << cups.failure();
        EXPECT_EQ(cups.run({"lpstat", "-r"}).output, "scheduler is running\n");
    }
}

TEST(PrintService, StoppingLeavesNoCupsdAndNoDirectoryBehind) {
    MORVANE_NEEDS_CUPS();
    std::optional<PrivateCups> cups(std::in_place);
    ASSERT_TRUE(cups->running()) << cups->failure();
    // The pid and the directory are copied now, since reset() destroys the object that could give
    // them.
    const pid_t pid = cups->pid();
    const std::filesystem::path directory = cups->directory();
    ASSERT_GT(pid, 0);
    // Signal 0 is not delivered; kill only reports whether the process exists. This shows the pid
    // to be a real one, so that its absence after reset() means something.
    ASSERT_EQ(::kill(pid, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(cups->socket()));
    EXPECT_EQ(cups->serverSetting(), "CUPS_SERVER=" + (directory / "cups.sock").string());

    cups.reset();
    EXPECT_TRUE(gone(pid));
    EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST(PrintService, TwoInstancesRunAtOnceEachWithItsOwnQueues) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter firstPrinter;
    StandInPrinter secondPrinter;
    PrivateCups first;
    PrivateCups second;
    ASSERT_TRUE(withRawQueue(first, firstPrinter));
    ASSERT_TRUE(withRawQueue(second, secondPrinter));
    // Both servers have a queue called q, but only the first has this one. If the two shared any
    // state, the second would know it as well.
    ASSERT_TRUE(withRawQueue(first, firstPrinter, "only-first"));
    EXPECT_NE(first.socket(), second.socket());
    EXPECT_NE(first.pid(), second.pid());
    EXPECT_NE(second.run({"lpstat", "-p", "only-first"}).status, 0);

    TempDir files;
    writeFile(files.file("one"), "for the first\f");
    writeFile(files.file("two"), "for the second\f");
    sent(first, "q", files.file("one"));
    sent(second, "q", files.file("two"));
    ASSERT_TRUE(firstPrinter.waitForJobs(1)) << first.errorLog();
    ASSERT_TRUE(secondPrinter.waitForJobs(1)) << second.errorLog();
    EXPECT_EQ(firstPrinter.jobs(), std::vector<std::string>{"for the first\f"});
    EXPECT_EQ(secondPrinter.jobs(), std::vector<std::string>{"for the second\f"});
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
}

TEST(PrintService, ToolsGiveTheirStatusAndBothStreams) {
    MORVANE_NEEDS_CUPS();
    StandInPrinter printer;
    PrivateCups cups;
    ASSERT_TRUE(cups.running()) << cups.failure();

    const PrivateCups::Ran answering = cups.run({"lpstat", "-r"});
    EXPECT_EQ(answering.status, 0);
    EXPECT_EQ(answering.output, "scheduler is running\n");
    const PrivateCups::Ran unknown = cups.run({"lpstat", "-p", "nosuch"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.output.find("nosuch"), std::string::npos) << unknown.output;

    // A child given only the client settings, as the printing tests start one, reaches it too.
    std::string command = "env -i";
    // The quotes make the shell take each setting as one word, even if a path in it holds a space.
    for (const std::string& setting : cups.clientSettings()) command += " '" + setting + "'";
    // The full path is needed because env -i leaves the child no PATH to find lpstat by.
    FILE* child = ::popen((command + " /usr/bin/lpstat -r").c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string answer;
    // The character is kept as an int so that EOF stays distinct from a byte of 0xff.
    for (int c = std::fgetc(child); c != EOF; c = std::fgetc(child)) answer += static_cast<char>(c);
    EXPECT_EQ(::pclose(child), 0);
    EXPECT_EQ(answer, "scheduler is running\n");

    // CUPS allows no slash in a queue's name, so lpadmin refuses it. The failure names the tool,
    // and the server goes on running.
    EXPECT_FALSE(cups.addRawQueue("no/slashes", printer.port()));
    EXPECT_NE(cups.failure().find("lpadmin"), std::string::npos) << cups.failure();
    EXPECT_TRUE(cups.running());
}

}  // namespace
}  // namespace morvane
