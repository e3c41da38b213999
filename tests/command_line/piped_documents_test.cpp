// Documents that come through a pipe, standard input or a named one: split as the same file
// is, whatever pieces the writer sends, and a failing read ends the split after the bytes before
// it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_run.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandResult;
using testing::modelSplit;
using testing::readFile;
using testing::runCommand;
using testing::RunningCommand;
using testing::TempDir;
using testing::writeFile;

// Pages from one byte to past a block of the splitter, every byte value but the form feed inside.
std::string randomDocument(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pageLength(1, 700 * 1024);
    std::uniform_int_distribution<std::size_t> shortPage(1, 60);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string document;
    while (document.size() < size) {
        const std::size_t length =
            document.size() % 3 == 0 ? pageLength(random) : shortPage(random);
        for (std::size_t i = 1; i < length; ++i) {
            const char value = static_cast<char>(byte(random));
            document += value == '\f' ? 'x' : value;
        }
        document += '\f';
    }
    document.resize(size);
    return document;
}

// Hands the document to `write` in pieces of random sizes, now and then waiting a little, as a
// program that produces its output slowly does.
void feedSlowly(const std::string& document, const std::function<void(std::string_view)>& write) {
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pieceLength(1, 9000);
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < document.size();) {
        const std::size_t length = std::min(pieceLength(random), document.size() - at);
        write(std::string_view(document).substr(at, length));
        at += length;
        if (++pieces % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Opens the named pipe for writing (which waits for the command to open it) and feeds it.
std::thread namedPipeWriter(const std::string& path, const std::string& document) {
    return std::thread([path, &document] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        bool readerGone = false;
        feedSlowly(document, [&](std::string_view piece) {
            while (!readerGone && !piece.empty()) {
                const ssize_t put = ::write(fd, piece.data(), piece.size());
                if (put < 0 && errno == EINTR) continue;
                readerGone = put <= 0;
                if (put > 0) piece.remove_prefix(static_cast<std::size_t>(put));
            }
        });
        ::close(fd);
    });
}

enum class From { StandardInput, NamedPipe };

struct PipeCase {
    const char* title;
    From from;
    std::vector<std::string> options;
};

void PrintTo(const PipeCase& c, std::ostream* out) { *out << c.title; }

class PipedDocument : public ::testing::TestWithParam<PipeCase> {};

TEST_P(PipedDocument, SplitsAsTheSameFileDoes) {
    const PipeCase& c = GetParam();
    ::signal(SIGPIPE, SIG_IGN);
    const std::string document = randomDocument(3 << 20, 11);
    TempDir dir;
    writeFile(dir.file("doc"), document);
    const auto arguments = [&](const std::string& from, const std::string& suffix) {
        std::vector<std::string> all = c.options;
        for (const std::string& name : {from, "odd" + suffix, "even" + suffix}) all.push_back(name);
        return all;
    };
    const CommandResult fromFile = runCommand(arguments("doc", ".file"), dir.path());
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;

    CommandResult fromPipe;
    const std::vector<std::string> environment = {"TMPDIR=" + dir.path().string()};
    if (c.from == From::StandardInput) {
        RunningCommand command(arguments("-", ".pipe"), dir.path(), false, environment);
        feedSlowly(document, [&](std::string_view piece) { command.feed(std::string(piece)); });
        command.closeInput();
        fromPipe = command.finish();
    } else {
        ASSERT_EQ(::mkfifo(dir.file("doc.fifo").c_str(), 0600), 0);
        std::thread writer = namedPipeWriter(dir.file("doc.fifo"), document);
        fromPipe = runCommand(arguments("doc.fifo", ".pipe"), dir.path(), {}, environment);
        writer.join();
    }
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_TRUE(readFile(dir.file("odd.pipe")) == readFile(dir.file("odd.file")))
        << "odd pages differ";
    EXPECT_TRUE(readFile(dir.file("even.pipe")) == readFile(dir.file("even.file")))
        << "even pages differ";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PipedDocument,
    ::testing::Values(
        PipeCase{"standard_input", From::StandardInput, {"-q"}},
        PipeCase{"standard_input_reversed", From::StandardInput, {"-q", "--reverse-even", "--pad"}},
        PipeCase{"named_pipe", From::NamedPipe, {"-q", "--pad"}},
        PipeCase{"named_pipe_reversed", From::NamedPipe, {"-q", "--reverse-even"}}),
    [](const auto& param) { return std::string(param.param.title); });

// The bytes that the reads of the document gave before the one that strace made fail.
std::size_t bytesBeforeFailure(const std::string& trace) {
    static const std::regex kRead(R"(read\(\d+, .*\) += (-?\d+))");
    std::size_t before = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("INJECTED") != std::string::npos) return before;
        std::smatch read;
        if (std::regex_search(line, read, kRead) && std::stol(read[1]) > 0)
            before += std::stoul(read[1]);
    }
    ADD_FAILURE() << "no read failed:\n" << trace;
    return before;
}

// A read of a named pipe that fails part way into a block: the outputs hold exactly the split of
// the bytes that came before it, and the error names the document.
TEST(PipedDocumentFailure, LeavesThePagesOfTheBytesBeforeIt) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    ::signal(SIGPIPE, SIG_IGN);
    std::string document;
    for (int i = 0; i < 3000; ++i)
        document += std::string(static_cast<std::size_t>(1 + i * 7 % 900), 'a' + i % 26) + "\f";
    TempDir dir;
    const std::string fifo = dir.file("doc.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::CommandInput input;
    input.wrapper = {testing::kStrace,
                     "-f",
                     "-qq",
                     "-o",
                     dir.file("trace"),
                     "-e",
                     "trace=read",
                     "-P",
                     fifo,
                     "-e",
                     "inject=read:error=EIO:when=4"};
    std::thread writer = namedPipeWriter(fifo, document);
    const CommandResult result = runCommand({"doc.fifo", "odd", "even"}, dir.path(), input);
    writer.join();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvane: doc.fifo: Device I/O error\n");
    const std::size_t before = bytesBeforeFailure(readFile(dir.file("trace")));
    EXPECT_GT(before, 0u);
    const auto expected = modelSplit(document.substr(0, before), false, false);
    EXPECT_TRUE(readFile(dir.file("odd")) == expected.odd) << before << " bytes came";
    EXPECT_TRUE(readFile(dir.file("even")) == expected.even) << before << " bytes came";
}

}  // namespace
}  // namespace morvane
