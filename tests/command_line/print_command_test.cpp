// --print from a script with no terminal: the question before the even pages has nowhere to go,
// so nothing is sent, whatever the print service.

#include <gtest/gtest.h>

#include "command_run.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

TEST(PrintCommand, WithoutATerminalIsRefusedBeforeAnythingIsSent) {
    testing::TempDir dir;
    testing::writeFile(dir.file("doc"), "one\ftwo\f");
    const testing::CommandResult result = testing::runCommand(
        {"--print", "-d", "q", "doc"}, dir.path(), {}, {"CUPS_SERVER=" + dir.file("no-such.sock")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("morvane: --print asks on the terminal before the even pages, and "
                               "there is none (/dev/tty: ",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(result.err.find("print service"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace morvane
