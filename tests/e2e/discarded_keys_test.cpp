// Keys thrown away unread (the flush after the continue prompt, the discard before the key-wait
// prompt) make no sound, not even a character that the code page lacks and the editor would
// beep at.
#include <gtest/gtest.h>

#include <string>

#include "e2e/morvane_run.hpp"

namespace morvane::e2e {
namespace {

const std::string euroSign = "\xE2\x82\xAC";  // not in code page 437

TEST(DiscardedKeys, TheFlushAfterTheContinuePromptRingsNothing) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    const int bellsBefore = term.bells();
    // In one write: the flush finds the sign waiting behind Enter.
    term.type(std::string(keys::enter) + euroSign);
    ASSERT_TRUE(waitForPrompt(term, 12, 1, shown::documentPrompt)) << term.dump();
    EXPECT_EQ(term.bells(), bellsBefore);
    // At a question the same character is refused with the bell.
    term.type(euroSign);
    EXPECT_TRUE(term.waitFor([&] { return term.bells() == bellsBefore + 1; })) << term.dump();
}

TEST(DiscardedKeys, TheDiscardOfAUserBreakRingsNothing) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    const int bellsBefore = term.bells();
    term.type(std::string(keys::ctrlC) + euroSign);
    ASSERT_TRUE(term.waitForText(13, 1, shown::keyWait)) << term.dump();
    EXPECT_EQ(term.bells(), bellsBefore);
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_EQ(term.bells(), bellsBefore);
}

}  // namespace
}  // namespace morvane::e2e
