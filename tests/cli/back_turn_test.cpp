// Whether the backs are turned in the job, for every printer's answer, binding and page shape.

#include "cli/back_turn.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace morvane {
namespace {

TEST(BackTurn, TheShortEdgeTurnsTheBacksOnceMoreThanThePrintersAnswer) {
    struct Case {
        bool rotateBacks;
        std::optional<Binding> binding;
        bool landscape;
        Binding bound;
        bool turned;
    };
    const Case cases[] = {
        // As the pages' shape suggests: upright pages along the long edge, wide ones the short.
        {false, std::nullopt, false, Binding::Long, false},
        {false, std::nullopt, true, Binding::Short, true},
        {true, std::nullopt, false, Binding::Long, true},
        {true, std::nullopt, true, Binding::Short, false},
        // The binding given wins over the shape.
        {false, Binding::Long, true, Binding::Long, false},
        {true, Binding::Long, true, Binding::Long, true},
        {false, Binding::Short, false, Binding::Short, true},
        {true, Binding::Short, false, Binding::Short, false},
        {false, Binding::Short, true, Binding::Short, true},
        {true, Binding::Long, false, Binding::Long, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "rotate " << c.rotateBacks << ", binding "
                     << (c.binding ? (*c.binding == Binding::Long ? "long" : "short") : "none")
                     << (c.landscape ? ", landscape" : ", portrait"));
        EXPECT_EQ(bindingOf(c.binding, c.landscape), c.bound);
        EXPECT_EQ(backsTurned(c.rotateBacks, c.binding, c.landscape), c.turned);
        const EvenTurn turn = evenTurnOf(c.rotateBacks, c.binding);
        EXPECT_EQ(turn.forShape(c.landscape), c.turned);
    }
}

}  // namespace
}  // namespace morvane
