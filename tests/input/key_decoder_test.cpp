/*
 * Feeds the key decoder the bytes a terminal sends and checks the keys, replies and refusals that
 * come out. Bytes go in through feed, and next hands back one decoded input at a time, given how
 * long the terminal has been quiet. That time settles what an unfinished sequence means: too short
 * and the decoder keeps holding it, long enough and it is turned into a key or dropped. Most cases
 * go through decodeAll or keysOf, which feed everything at once and then drain; the tests about
 * timing and split reads drive a decoder of their own.
 */
#include "input/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Kind = DecodedInput::Kind;

// A key has either a character code or a scan code in these tests, with the other field zero. A
// code is a code page 437 byte, so the UTF-8 for e acute is expected as 130.
constexpr Key ch(std::uint8_t code) { return Key{code, 0}; }
// An extended key: the character code is zero and the scan code tells which key it is. Sums such
// as scan::kF1 + 3 for F4 rely on the scan codes of a row of keys being consecutive.
constexpr Key ext(std::uint8_t scanCode) { return Key{0, scanCode}; }

// Everything the decoder makes of some bytes that arrived together, once the terminal has gone
// quiet.
std::vector<DecodedInput> decodeAll(std::string_view bytes) {
    // A fresh decoder per call, so no half-read sequence carries over from one expectation to the
    // next.
    KeyDecoder decoder;
    decoder.feed(bytes);
    std::vector<DecodedInput> out;
    while (auto input = decoder.next(100ms)) out.push_back(*input);
    // 100 ms is past the wait for an unfinished sequence, so by the time next returns nothing,
    // whatever was left must have been decoded or dropped.
    EXPECT_FALSE(decoder.holdsPartial());
    return out;
}

// For input that should hold keys alone. An entry of another kind fails the expectation but is
// still added, so the list keeps its length and the comparison in the caller shows where it stood.
std::vector<Key> keysOf(std::string_view bytes) {
    std::vector<Key> keys;
    for (const DecodedInput& input : decodeAll(bytes)) {
        EXPECT_EQ(input.kind, Kind::Key);
        keys.push_back(input.key);
    }
    return keys;
}

// One byte sequence and the single key it must give. Several rows share a key because terminals
// differ: Home comes as CSI H, SS3 H, CSI 1~ or CSI 7~.
struct SequenceCase {
    const char* name;
    std::string bytes;
    // For Alt with a letter the scan code counts along the keyboard row, not the alphabet: X is
    // second in the row Z X C V B N M, so it is kAltZ + 1, and M is kAltZ + 6.
    Key key;
    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
};

class OneKey : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(OneKey, DecodesToTheKey) {
    const auto keys = keysOf(GetParam().bytes);
    // Stops the test here when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], GetParam().key);
}

// clang-format off
// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, OneKey, ::testing::Values(
    SequenceCase{"letter", "a", ch('a')},
    SequenceCase{"enter", "\r", ch(13)},
    SequenceCase{"ctrlC", "\x03", ch(3)},
    SequenceCase{"ctrlS", "\x13", ch(19)},
    SequenceCase{"tab", "\t", ch(9)},
    SequenceCase{"backspaceDel", "\x7f", ch(8)},
    SequenceCase{"backspaceCtrlH", "\x08", ch(8)},
    SequenceCase{"nulIsCtrl2", std::string(1, '\0'), ext(scan::kCtrl2)},
    SequenceCase{"eAcute", "\xc3\xa9", ch(130)},
    SequenceCase{"boxDrawing", "\xe2\x94\x80", ch(196)},
    SequenceCase{"houseGlyph", "\xe2\x8c\x82", ch(127)},
    SequenceCase{"up", "\x1b[A", ext(scan::kUp)},
    SequenceCase{"down", "\x1b[B", ext(scan::kDown)},
    SequenceCase{"right", "\x1b[C", ext(scan::kRight)},
    SequenceCase{"left", "\x1b[D", ext(scan::kLeft)},
    SequenceCase{"leftApplicationMode", "\x1bOD", ext(scan::kLeft)},
    SequenceCase{"ctrlLeftXterm", "\x1b[1;5D", ext(scan::kCtrlLeft)},
    SequenceCase{"ctrlRightXterm", "\x1b[1;5C", ext(scan::kCtrlRight)},
    SequenceCase{"shiftLeftIsLeft", "\x1b[1;2D", ext(scan::kLeft)},
    SequenceCase{"altUp", "\x1b[1;3A", ext(scan::kAltUp)},
    SequenceCase{"ctrlLeftRxvt", "\x1bOd", ext(scan::kCtrlLeft)},
    SequenceCase{"homeCsiH", "\x1b[H", ext(scan::kHome)},
    SequenceCase{"endCsiF", "\x1b[F", ext(scan::kEnd)},
    SequenceCase{"homeSs3", "\x1bOH", ext(scan::kHome)},
    SequenceCase{"endSs3", "\x1bOF", ext(scan::kEnd)},
    SequenceCase{"homeTmux", "\x1b[1~", ext(scan::kHome)},
    SequenceCase{"endTmux", "\x1b[4~", ext(scan::kEnd)},
    SequenceCase{"homeRxvt", "\x1b[7~", ext(scan::kHome)},
    SequenceCase{"endRxvt", "\x1b[8~", ext(scan::kEnd)},
    SequenceCase{"ctrlHomeXterm", "\x1b[1;5H", ext(scan::kCtrlHome)},
    SequenceCase{"ctrlEndXterm", "\x1b[1;5F", ext(scan::kCtrlEnd)},
    SequenceCase{"ctrlEndRxvt", "\x1b[8^", ext(scan::kCtrlEnd)},
    SequenceCase{"insert", "\x1b[2~", ext(scan::kIns)},
    SequenceCase{"delete", "\x1b[3~", ext(scan::kDel)},
    SequenceCase{"pageUp", "\x1b[5~", ext(scan::kPgUp)},
    SequenceCase{"pageDown", "\x1b[6~", ext(scan::kPgDn)},
    SequenceCase{"ctrlPageUp", "\x1b[5;5~", ext(scan::kCtrlPgUp)},
    SequenceCase{"ctrlPageDown", "\x1b[6;5~", ext(scan::kCtrlPgDn)},
    SequenceCase{"f1Xterm", "\x1bOP", ext(scan::kF1)},
    SequenceCase{"f4Xterm", "\x1bOS", ext(scan::kF1 + 3)},
    SequenceCase{"f1Rxvt", "\x1b[11~", ext(scan::kF1)},
    SequenceCase{"f1LinuxConsole", "\x1b[[A", ext(scan::kF1)},
    SequenceCase{"f5LinuxConsole", "\x1b[[E", ext(scan::kF1 + 4)},
    SequenceCase{"f5", "\x1b[15~", ext(scan::kF1 + 4)},
    SequenceCase{"f10", "\x1b[21~", ext(scan::kF1 + 9)},
    SequenceCase{"f11", "\x1b[23~", ext(scan::kF11)},
    SequenceCase{"f12", "\x1b[24~", ext(scan::kF12)},
    SequenceCase{"shiftF1", "\x1b[1;2P", ext(scan::kShiftF1)},
    SequenceCase{"ctrlF3NotACursorReport", "\x1b[1;5R", ext(scan::kCtrlF1 + 2)},
    SequenceCase{"altF12", "\x1b[24;3~", ext(scan::kAltF12)},
    SequenceCase{"shiftF12", "\x1b[24;2~", ext(scan::kShiftF12)},
    SequenceCase{"shiftTab", "\x1b[Z", ext(scan::kShiftTab)},
    SequenceCase{"altLetter", "\x1bq", ext(scan::kAltQ)},
    SequenceCase{"altCapital", "\x1bM", ext(scan::kAltZ + 6)},
    SequenceCase{"altDigit", "\x1b" "0", ext(scan::kAlt1 + 9)},
    SequenceCase{"altMinus", "\x1b-", ext(scan::kAltMinus)},
    SequenceCase{"altEquals", "\x1b=", ext(scan::kAltEquals)},
    SequenceCase{"altLeftAsEscBeforeLeft", "\x1b\x1b[D", ext(scan::kAltLeft)},
    SequenceCase{"csiUCtrl2", "\x1b[50;5u", ext(scan::kCtrl2)},
    SequenceCase{"csiUCtrlSpace", "\x1b[32;5u", ext(scan::kCtrl2)},
    SequenceCase{"csiUCtrlA", "\x1b[97;5u", ch(1)},
    SequenceCase{"csiUEnter", "\x1b[13u", ch(13)},
    SequenceCase{"csiUShiftTab", "\x1b[9;2u", ext(scan::kShiftTab)},
    SequenceCase{"csiUAltX", "\x1b[120;3u", ext(scan::kAltZ + 1)},
    SequenceCase{"csiUPressEvent", "\x1b[97;5:1u", ch(1)},
    SequenceCase{"csiUEAcute", "\x1b[233u", ch(130)},
    SequenceCase{"modifyOtherKeysCtrl2", "\x1b[27;5;50~", ext(scan::kCtrl2)},
    SequenceCase{"keypadEnter", "\x1bOM", ch(13)},
    SequenceCase{"keypadSeven", "\x1bOw", ch('7')}
), [](const auto& param) { return std::string(param.param.name); });
// clang-format on

TEST(KeyDecoder, KeysTypedAheadComeOutInOrder) {
    // Six keys from eleven bytes with no separators: the decoder has to find the end of the CSI,
    // UTF-8 and SS3 sequences by itself, and the plain b right after F1 must not be taken as part
    // of it.
    const std::vector<Key> expected = {ch('a'),        ext(scan::kLeft), ch(130),
                                       ext(scan::kF1), ch('b'),          ch(13)};
    EXPECT_EQ(keysOf("a\x1b[D\xc3\xa9\x1bOPb\r"), expected);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWholeNeverTyped) {
    // An unknown CSI key, a kitty key release, a key with a PC-less modifier, focus reports and a
    // window report: none of their bytes may turn up as typed characters.
    EXPECT_EQ(keysOf("\x1b[99~x"), std::vector<Key>{ch('x')});
    // The same key and modifier with event type 1 is a press and gives Ctrl-A in the table above;
    // type 3 is the release, which would otherwise type the key twice.
    EXPECT_EQ(keysOf("\x1b[97;5:3uy"), std::vector<Key>{ch('y')});
    EXPECT_EQ(keysOf("\x1b[1;5Z"), std::vector<Key>{});
    EXPECT_EQ(keysOf("\x1b[I\x1b[Oz"), std::vector<Key>{ch('z')});
    EXPECT_EQ(keysOf("\x1b[8;25;80tq"), std::vector<Key>{ch('q')});
    // An SS3 sequence may carry a modifier digit before its final letter. Here the whole of it is
    // unknown, so neither the 5 nor the Z may show up as typed.
    EXPECT_EQ(keysOf("\x1bO5Zq"), std::vector<Key>{ch('q')});
}

TEST(KeyDecoder, GarbageDoesNotSwallowTheKeysAfterIt) {
    // A sequence interrupted by another one, a stray continuation byte, an overlong encoding.
    EXPECT_EQ(keysOf("\x1b[1;\x1b[Dk"), (std::vector<Key>{ext(scan::kLeft), ch('k')}));
    // 0x80 can only continue a UTF-8 character, and none has been started, so it is dropped alone.
    EXPECT_EQ(keysOf("\x80m"), std::vector<Key>{ch('m')});
    // These two bytes would decode to 0x2F, a slash, which UTF-8 must write as one byte. The long
    // form is dropped and no slash is typed.
    EXPECT_EQ(keysOf("\xc0\xafn"), (std::vector<Key>{ch('n')}));
    // Three well-formed looking bytes for U+D800, a surrogate, which UTF-8 does not allow.
    EXPECT_EQ(keysOf("\xed\xa0\x80o"), (std::vector<Key>{ch('o')}));
    // A run of parameters far longer than any key: dropped, and typing goes on.
    EXPECT_EQ(keysOf("\x1b[" + std::string(200, '1') + "~p"), std::vector<Key>{ch('p')});
}

TEST(KeyDecoder, TerminalRepliesAreConsumedNeverKeys) {
    // Four inputs in a row: a cursor-style reply with style 4, a device attributes reply, a style
    // reply whose leading 0 in place of 1 means it carries no style, and a typed w.
    const auto inputs = decodeAll("\x1bP1$r4 q\x1b\\\x1b[?62;22c\x1bP0$r\x1b\\w");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].kind, Kind::CursorStyle);
    EXPECT_EQ(inputs[0].cursorStyle, 4);
    EXPECT_EQ(inputs[1].kind, Kind::AttributesReply);
    EXPECT_EQ(inputs[2].kind, Kind::CursorStyle);
    // Minus one is the value for a reply without a usable style.
    EXPECT_EQ(inputs[2].cursorStyle, -1);
    EXPECT_EQ(inputs[3].key, ch('w'));
}

TEST(KeyDecoder, ACursorStyleReplyEndedByTheBellIsConsumedToo) {
    // The reply may end with BEL (\a) as well as with ESC and a backslash. If BEL were not
    // accepted, the v after it would be swallowed as more of the reply.
    const auto inputs = decodeAll(
        "\x1bP1$r5 q\a"
        "v");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].cursorStyle, 5);
    EXPECT_EQ(inputs[1].key, ch('v'));
}

TEST(KeyDecoder, ACursorStyleReplyIsOnlyEverDigits) {
    // The style is sent back to the terminal at the end: nothing but a small number may pass.
    const auto inputs = decodeAll("\x1bP1$r4;31 q\x1b\\");
    // Guards the reads of the first element below.
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs[0].kind, Kind::CursorStyle);
    EXPECT_EQ(inputs[0].cursorStyle, -1);
}

TEST(KeyDecoder, CharactersCodePage437LacksAreRefused) {
    // The literal is cut in two because a hex escape takes as many hex digits as follow, and the
    // letter a is one. The three bytes of the character must give a single refusal, with the a
    // after it still typed.
    const auto inputs = decodeAll(
        "\xe2\x82\xac"
        "a");  // the euro sign
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].kind, Kind::Refused);
    EXPECT_EQ(inputs[1].key, ch('a'));
}

// Their bytes are control codes: a pasted heart would be a break, a note an Enter.
TEST(KeyDecoder, PictureGlyphsOfControlCodesAreRefused) {
    // Smiling face, heart, eighth note and left arrow are the pictures of codes 1, 3, 13 and 27.
    // Byte 3 is Ctrl-C, 13 is Enter and 27 is Esc, so passing the code on would press those keys.
    // The house, code 127, is accepted in the table above.
    for (const char* glyph : {"\xe2\x98\xba", "\xe2\x99\xa5", "\xe2\x99\xaa", "\xe2\x86\x90"}) {
        const auto inputs = decodeAll(std::string(glyph) + "a");
        ASSERT_EQ(inputs.size(), 2u) << glyph;
        EXPECT_EQ(inputs[0].kind, Kind::Refused) << glyph;
        EXPECT_EQ(inputs[1].key, ch('a')) << glyph;
    }
}

// A single ESC byte may be the Esc key or the start of a sequence. After 24 ms of quiet the
// decoder still holds it and reports a partial input; at 25 ms it becomes the Esc key.
TEST(KeyDecoder, ALoneEscWaitsForTheTerminalToGoQuiet) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_FALSE(decoder.next(0ms));
    EXPECT_FALSE(decoder.next(24ms));
    EXPECT_TRUE(decoder.holdsPartial());
    const auto input = decoder.next(25ms);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->key, ch(27));
    EXPECT_FALSE(decoder.holdsPartial());
}

// The x arrives before the wait is over, so the held ESC joins it as Alt-X. Once the second byte
// is there the key is complete, and next returns it with no quiet time at all.
TEST(KeyDecoder, EscFollowedQuicklyByAKeyIsAlt) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_FALSE(decoder.next(3ms));
    decoder.feed("x");
    const auto input = decoder.next(0ms);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->key, ext(scan::kAltZ + 1));
}

// The first ESC could be an Alt prefix for the second, but a pair with nothing after it is two
// presses.
TEST(KeyDecoder, TwoEscKeysAreTwoEscKeys) {
    EXPECT_EQ(keysOf("\x1b\x1b"), (std::vector<Key>{ch(27), ch(27)}));
}

// Guards against a decoder that calls itself for the next ESC: the run has to be worked through
// without nesting, and without losing or merging a key.
TEST(KeyDecoder, ALongRunOfEscBytesIsOneEscKeyEach) {
    // Far more than a program's stack would take one nested call per byte for.
    const std::size_t count = 100000;
    const std::vector<Key> keys = keysOf(std::string(count, '\x1b'));
    EXPECT_EQ(keys.size(), count);
    // std::count gives a signed number, so the expected count is cast to match.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ch(27)), static_cast<long>(count));
}

// Only the ESC directly before a sequence makes it an Alt key. Of the three, the last starts CSI
// D, the second turns it into Alt-Left, and the first is left as a key of its own.
TEST(KeyDecoder, EscBeforeAnAltSequenceIsTheEscKey) {
    EXPECT_EQ(keysOf("\x1b\x1b\x1b[D"), (std::vector<Key>{ch(27), ext(scan::kAltLeft)}));
}

// ESC O also opens an SS3 sequence, so it is held until the quiet time is over. With nothing more
// to come it is Alt-O; O is the ninth key of the row that starts with Q, hence kAltQ + 8.
TEST(KeyDecoder, EscThenOTimedOutIsAltO) {
    EXPECT_EQ(keysOf("\x1bO"), std::vector<Key>{ext(scan::kAltQ + 8)});
}

// Unlike a lone ESC or ESC O, a cut-off parameter list or two bytes of a three-byte character
// cannot be read as a key, so the timeout discards them.
TEST(KeyDecoder, ASequenceCutShortByTheTimeoutIsDropped) {
    EXPECT_EQ(keysOf("\x1b[1;5"), std::vector<Key>{});
    EXPECT_EQ(keysOf("\xe2\x94"), std::vector<Key>{});
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
    // Every split point of Ctrl-Left, a UTF-8 character and a cursor-style reply.
    for (std::string bytes : {std::string("\x1b[1;5D"), std::string("\xe2\x94\x80"),
                              std::string("\x1bP1$r2 q\x1b\\")}) {
        // The cut runs from 1 to size - 1, so both reads hold at least one byte.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            KeyDecoder decoder;
            decoder.feed(bytes.substr(0, cut));
            // 5 ms is under the wait, so the first part must be kept, even where the cut leaves a
            // lone ESC that would become a key after a longer pause.
            EXPECT_FALSE(decoder.next(5ms));
            decoder.feed(bytes.substr(cut));
            const auto input = decoder.next(0ms);
            ASSERT_TRUE(input);
            // The split read must give the same input as the unsplit bytes, whichever kind it is:
            // two of the strings are keys and the third is a style reply.
            EXPECT_EQ(input, decodeAll(bytes).front());
            EXPECT_FALSE(decoder.holdsPartial());
        }
    }
}

TEST(KeyDecoder, ASequenceTooLongForAnyKeyIsDroppedWholeHoweverTheReadsSplitIt) {
    // Parameters, keypad digits and a reply string far longer than the decoder keeps, each
    // followed by a typed key: only that key comes out, at every split into two reads.
    const std::string overlong[] = {
        "\x1b[" + std::string(40, '1') + ";5Ap",    "\x1b\x1b[" + std::string(40, '2') + "~p",
        "\x1bO" + std::string(40, '3') + "Pp",      "\x1bP1$r" + std::string(200, 'x') + "\x1b\\p",
        "\x1bP1$r" + std::string(200, 'y') + "\ap",
    };
    for (const std::string& bytes : overlong) {
        // Checked in one piece first, so a failure at a cut below points to the split and not to
        // the length.
        ASSERT_EQ(keysOf(bytes), std::vector<Key>{ch('p')});
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            // The label is limited to the first eight bytes because the strings run to about two
            // hundred.
            SCOPED_TRACE(::testing::Message() << bytes.substr(0, 8) << " cut at " << cut);
            KeyDecoder decoder;
            std::vector<Key> keys;
            // The first read may end before or after the decoder has given up on the sequence. In
            // both cases it has to remember that the rest still belongs to it, or the remaining
            // digits would be typed as keys.
            decoder.feed(bytes.substr(0, cut));
            while (auto input = decoder.next(5ms)) keys.push_back(input->key);
            decoder.feed(bytes.substr(cut));
            while (auto input = decoder.next(100ms)) keys.push_back(input->key);
            ASSERT_EQ(keys, std::vector<Key>{ch('p')});
            EXPECT_FALSE(decoder.holdsPartial());
        }
    }
}

TEST(KeyDecoder, TheRestOfAnOverlongSequenceEndsWhenTheTerminalGoesQuiet) {
    // Digits typed after a pause are keys, not parameters of a sequence that never ended.
    KeyDecoder decoder;
    decoder.feed("\x1b[" + std::string(40, '1'));
    EXPECT_FALSE(decoder.next(0ms));
    // The decoder still counts as being inside a sequence although it is too long to be a key;
    // this is what makes the following bytes part of it.
    EXPECT_TRUE(decoder.holdsPartial());
    // The wait given here is exactly the limit, which already counts as quiet. Nothing is
    // returned, since the overlong sequence is thrown away.
    EXPECT_FALSE(decoder.next(KeyDecoder::kEscapeWait));
    EXPECT_FALSE(decoder.holdsPartial());
    decoder.feed("12");
    // The same digit the parameters were made of: a decoder still skipping would drop it.
    EXPECT_EQ(decoder.next(0ms), (DecodedInput{Kind::Key, ch('1'), -1}));
    EXPECT_EQ(decoder.next(0ms), (DecodedInput{Kind::Key, ch('2'), -1}));
}

}  // namespace
}  // namespace morvane

// clang-format on
