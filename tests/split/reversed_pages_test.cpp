#include "split/reversed_pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "support/case_names.hpp"
#include "support/failing_calls.hpp"
#include "support/file_failures.hpp"
#include "support/sanitized.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::failureOf;
using testing::oneAtATime;
using testing::plainOrSanitized;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The reverse writer's window: what it reads at once, backwards.
constexpr std::size_t kWindow = 2 << 20;

// Pages of the given lengths (each ending with its form feed), then `tail` bytes without one.
std::string documentOf(const std::vector<std::size_t>& lengths, std::size_t tail) {
    std::string document;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        document.append(lengths[i] - 1, static_cast<char>('a' + i % 26));
        document += '\f';
    }
    document.append(tail, 'z');
    return document;
}

std::vector<std::size_t> repeated(std::vector<std::size_t> pattern, std::size_t pages) {
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < pages; ++i) lengths.push_back(pattern[i % pattern.size()]);
    return lengths;
}

std::vector<std::size_t> randomLengths(std::size_t pages, std::size_t longest, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(1, longest);
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < pages; ++i) lengths.push_back(length(random));
    return lengths;
}

// What the forward pass tells the reverse writer, and what the even file must hold: the pages
// cut at form feeds, the even ones from the last to the first, an empty page first for an odd
// count when padding, and a form feed after a last page without one once it no longer comes last.
struct Forward {
    std::uint64_t pages = 0;
    bool endsInsidePage = false;
    std::string reversedEven;
};

Forward forwardPass(const std::string& document, bool pad) {
    const std::string_view bytes(document);
    std::vector<std::string_view> pages;
    std::size_t start = 0;
    for (std::size_t feed; (feed = bytes.find('\f', start)) != std::string_view::npos;
         start = feed + 1)
        pages.push_back(bytes.substr(start, feed + 1 - start));
    Forward forward;
    forward.endsInsidePage = start < bytes.size();
    if (forward.endsInsidePage) pages.push_back(bytes.substr(start));
    forward.pages = pages.size();
    std::vector<std::string_view> even;
    for (std::size_t i = 1; i < pages.size(); i += 2) even.push_back(pages[i]);
    if (pad && pages.size() % 2 == 1) even.push_back("\f");
    std::reverse(even.begin(), even.end());
    for (std::size_t i = 0; i < even.size(); ++i) {
        forward.reversedEven += even[i];
        if (i == 0 && even.size() > 1 && even[i].back() != '\f') forward.reversedEven += '\f';
    }
    return forward;
}

// What the even file held before: a byte that no test document has.
constexpr char kOld = '#';

// The document and an even file with older, longer contents, both on slots of their own.
struct ReverseRig {
    TempDir dir;
    std::string document;
    Forward forward;
    FailingCalls failing;
    // One lock for both: the window before the one written from is read on a thread of its own.
    SystemCalls calls = oneAtATime(failing.calls());
    FileSlots documentSlots{calls};
    FileSlots evenSlots{calls};

    ReverseRig(std::string bytes, bool pad) : document(std::move(bytes)) {
        forward = forwardPass(document, pad);
        writeFile(dir.file("doc"), document);
        writeFile(dir.file("even"), std::string(forward.reversedEven.size() + 5000, kOld));
        documentSlots.openSlot(kDocumentSlot, dir.file("doc"), Naming::AsPath);
        evenSlots.openSlot(kEvenSlot, dir.file("even"), Naming::AsPath);
    }

    void write(bool pad, std::int64_t size) {
        writeEvenPagesReversed(
            {documentSlots, size, forward.pages, forward.endsInsidePage, evenSlots, pad}, {});
    }
    void write(bool pad) { write(pad, static_cast<std::int64_t>(document.size())); }

    std::string even() const { return readFile(dir.file("even")); }
};

// A rig's document and even file on slots of their own, over calls a test has wrapped.
struct WrappedSlots {
    SystemCalls calls;
    FileSlots document{calls};
    FileSlots even{calls};

    WrappedSlots(const ReverseRig& rig, SystemCalls wrapped)
        : calls(oneAtATime(std::move(wrapped))) {
        document.openSlot(kDocumentSlot, rig.dir.file("doc"), Naming::AsPath);
        even.openSlot(kEvenSlot, rig.dir.file("even"), Naming::AsPath);
    }
};

// A document's page lengths, made when its test runs: the cases are listed before any test
// runs, in every test process, and the longest lists take seconds to build and copy under the
// sanitizers.
struct DocumentCase {
    const char* title;
    std::vector<std::size_t> (*lengths)();
};

// The window read backwards is 2 MiB and a page shorter than 2048 bytes is copied: these cross
// both, with pages that straddle windows, are longer than one, and are a single form feed.
std::vector<DocumentCase> documentCases() {
    using Lengths = std::vector<std::size_t>;
    return {
        {"no form feed", [] { return Lengths{}; }},
        {"one page", [] { return Lengths{10}; }},
        {"two pages", [] { return Lengths{3, 4}; }},
        {"five short pages", [] { return Lengths{1, 2, 3, 4, 5}; }},
        {"pages around the copying threshold",
         [] { return repeated({2046, 2047, 2048, 2049, 1, 2047, 4000, 2048}, 400); }},
        {"single form feeds over several windows", [] { return repeated({1}, 700'000); }},
        {"runs of single form feeds between longer pages",
         [] {
             return repeated({1, 1, 1, 7, 1, 1, 2048, 1, 1, 1, 1, 300},
                             plainOrSanitized<std::size_t>(60'000, 25'000));
         }},
        {"runs of single form feeds of every length to 70",
         [] {
             Lengths lengths;
             for (int round = 0; round < 250; ++round)
                 for (std::size_t run = 1; run <= 70; ++run) {
                     lengths.insert(lengths.end(), run, 1);
                     lengths.push_back(2 + (run + static_cast<std::size_t>(round)) % 9);
                 }
             return lengths;
         }},
        {"pages longer than a window or than one write",
         [] { return Lengths{300'000, 5, 2'300'000, 2048, 1, 1'200'000, 2'600'000, 2047, 3}; }},
        {"random lengths", [] { return randomLengths(1500, 5000, 7); }},
        {"random short pages", [] { return randomLengths(20'000, 80, 8); }},
    };
}

struct ReverseCase {
    DocumentCase document;
    std::size_t tail;  // bytes after the last form feed
    bool pad;
};

void PrintTo(const ReverseCase& c, std::ostream* out) {
    *out << c.document.title << ", tail " << c.tail << (c.pad ? ", padded" : "");
}

std::vector<ReverseCase> reverseCases() {
    std::vector<ReverseCase> cases;
    for (const DocumentCase& document : documentCases())
        for (std::size_t tail : {0, 1, 3000})
            for (bool pad : {false, true}) cases.push_back({document, tail, pad});
    return cases;
}

class ReversedEvenPages : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReversedEvenPages, AreTheEvenPagesLastToFirst) {
    const ReverseCase& c = GetParam();
    ReverseRig rig(documentOf(c.document.lengths(), c.tail), c.pad);
    rig.write(c.pad);
    const std::string even = rig.even();
    EXPECT_EQ(even.size(), rig.forward.reversedEven.size());
    EXPECT_TRUE(even == rig.forward.reversedEven) << "the even pages differ";
    EXPECT_EQ(rig.evenSlots.position(kEvenSlot),
              static_cast<std::int64_t>(rig.forward.reversedEven.size()));
}

INSTANTIATE_TEST_SUITE_P(Documents, ReversedEvenPages, ::testing::ValuesIn(reverseCases()),
                         [](const auto& param) {
                             std::string name = testing::caseName(param.param.document.title);
                             name += "_tail" + std::to_string(param.param.tail);
                             if (param.param.pad) name += "_padded";
                             return name;
                         });

// A write that fails part way leaves exactly the bytes before it, wherever it falls: in the
// empty page, in a run of copied short pages, in a long page written from the window, in one
// read again past the window.
TEST(ReversedEvenPages, FailedWriteLeavesExactlyTheBytesBeforeIt) {
    std::vector<std::size_t> lengths =
        repeated({1, 700, 2048, 5000, 1, 1, 2047}, plainOrSanitized<std::size_t>(900, 450));
    lengths.insert(lengths.begin() + 151, 2'500'000);  // page 152, longer than a window
    const std::string document = documentOf(lengths, 0);
    const long total = static_cast<long>(forwardPass(document, true).reversedEven.size());
    std::vector<long> budgets = {0, 1, 2, 5000, total - 1};
    for (long eighth = 1; eighth < 8; eighth += plainOrSanitized(1, 2))
        budgets.push_back(total * eighth / 8);
    for (long budget : budgets) {
        ReverseRig rig(document, true);
        rig.failing.writePath = rig.dir.file("even");
        rig.failing.writeBudget = budget;
        rig.failing.writeErrno = EIO;
        const FileFailure failure = failureOf([&] { rig.write(true); });
        EXPECT_EQ(failure.slot, kEvenSlot);
        EXPECT_EQ(failure.step, FileStep::Write);
        EXPECT_EQ(failure.systemError, EIO);
        EXPECT_EQ(failure.error, 57);
        const std::string even = rig.even();
        EXPECT_TRUE(even.substr(0, static_cast<std::size_t>(budget)) ==
                    rig.forward.reversedEven.substr(0, static_cast<std::size_t>(budget)))
            << "budget " << budget;
        // Nothing was cut: what lies past the failure is the old contents.
        EXPECT_EQ(even.find_first_not_of(kOld, static_cast<std::size_t>(budget)), std::string::npos)
            << "budget " << budget;
    }
    // The n-th write failing, wherever the writer's own batches end.
    for (int nth : {1, 2, 3}) {
        ReverseRig rig(document, true);
        rig.failing.nthWritePath = rig.dir.file("even");
        rig.failing.nthWrite = nth;
        rig.failing.nthWriteErrno = EIO;
        EXPECT_EQ(failureOf([&] { rig.write(true); }).systemError, EIO);
        const std::string even = rig.even();
        const std::size_t written = even.find_last_not_of(kOld) + 1;
        EXPECT_TRUE(even.substr(0, written) == rig.forward.reversedEven.substr(0, written))
            << "write " << nth;
        if (nth > 1) {
            EXPECT_GT(written, 0u) << "write " << nth;
        }
    }
}

// Page 1 is never written, so the scan backwards stops at the form feed before page 2, however
// long page 1 is; and short pages go out gathered, not a piece each.
TEST(ReversedEvenPages, ReadOnlyWhatTheyWriteAndGatherShortPages) {
    const std::size_t firstPage = 5 << 20;
    std::vector<std::size_t> lengths = repeated({1}, 400'000);
    lengths.insert(lengths.begin(), firstPage);
    ReverseRig rig(documentOf(lengths, 0), false);
    std::int64_t lowestRead = static_cast<std::int64_t>(rig.document.size());
    std::size_t pieces = 0;
    SystemCalls calls = rig.failing.calls();
    const auto pread = calls.pread;
    calls.pread = [&](int fd, void* buffer, std::size_t count, off_t offset) {
        lowestRead = std::min<std::int64_t>(lowestRead, offset);
        return pread(fd, buffer, count, offset);
    };
    const auto pwritev = calls.pwritev;
    calls.pwritev = [&](int fd, const iovec* given, int count, off_t offset) {
        pieces += static_cast<std::size_t>(count);
        return pwritev(fd, given, count, offset);
    };
    WrappedSlots slots(rig, calls);
    writeEvenPagesReversed({slots.document, static_cast<std::int64_t>(rig.document.size()),
                            rig.forward.pages, false, slots.even, false},
                           {});
    EXPECT_TRUE(rig.even() == rig.forward.reversedEven);
    // The window that holds page 2's start, and at most the one read ahead of it.
    EXPECT_GE(lowestRead, static_cast<std::int64_t>(firstPage - 2 * kWindow));
    // 200,000 single form feeds over two windows: a piece or so for each window.
    EXPECT_LE(pieces, 8u);
}

// A read that fails where a window read ahead lies, in either half of it: a failure that stays
// is met again and raised, with the even file holding exactly the pages written before that
// window; one that passes leaves the even pages whole, as if nothing had happened.
TEST(ReversedEvenPages, ReadFailingAheadIsMetAgainOrPassesUnseen) {
    const std::string document = documentOf(repeated({100, 3000, 1, 5000, 1, 1}, 6000), 0);
    const auto size = static_cast<std::int64_t>(document.size());
    constexpr auto kWindowBytes = static_cast<std::int64_t>(kWindow);
    struct ReadCase {
        const char* title;
        std::int64_t badByte;
        bool stays;
    };
    const ReadCase cases[] = {
        {"upper half of the first window read ahead, stays", size - kWindowBytes - kWindowBytes / 4,
         true},
        {"lower half of the first window read ahead, stays",
         size - kWindowBytes - 3 * kWindowBytes / 4, true},
        {"upper half of the first window read ahead, passes",
         size - kWindowBytes - kWindowBytes / 4, false},
        {"lower half of a later window, passes", size - 2 * kWindowBytes - 3 * kWindowBytes / 4,
         false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.title);
        ReverseRig rig(document, false);
        SystemCalls calls = rig.failing.calls();
        auto failures = std::make_shared<std::atomic<int>>(0);
        calls.pread = [pread = calls.pread, c, failures](int fd, void* buffer, std::size_t count,
                                                         off_t offset) -> ssize_t {
            const bool covers =
                offset <= c.badByte && c.badByte < offset + static_cast<off_t>(count);
            if (covers && (c.stays || failures->load() == 0)) {
                ++*failures;
                errno = EIO;
                return -1;
            }
            return pread(fd, buffer, count, offset);
        };
        WrappedSlots slots(rig, calls);
        const ReversedEven job{slots.document, size, rig.forward.pages, false, slots.even, false};
        const std::string& expected = rig.forward.reversedEven;
        if (!c.stays) {
            writeEvenPagesReversed(job, {});
            EXPECT_GE(failures->load(), 1);
            EXPECT_TRUE(rig.even() == expected) << "the even pages differ";
            continue;
        }
        const FileFailure failure = failureOf([&] { writeEvenPagesReversed(job, {}); });
        EXPECT_EQ(failure.slot, kDocumentSlot);
        EXPECT_EQ(failure.step, FileStep::Read);
        EXPECT_EQ(failure.systemError, EIO);
        const std::string even = rig.even();
        const std::size_t written = even.find_first_of(kOld);
        ASSERT_NE(written, std::string::npos);
        EXPECT_GT(written, 0u);
        EXPECT_TRUE(even.substr(0, written) == expected.substr(0, written));
        EXPECT_EQ(even.find_first_not_of(kOld, written), std::string::npos);
        // Only pages of the last window: none of the one that could not be read.
        EXPECT_LE(written, kWindow);
    }
}

// A page 1 of 1,001 bytes below a page 2 of one window: the window read ahead is 1,001 bytes, an
// odd length that its two halves share with its last byte, page 1's form feed, going to the
// second; page 2 is then all that the even file holds.
TEST(ReversedEvenPages, AWindowReadAheadOfOddLengthIsReadToItsLastByte) {
    ReverseRig rig(documentOf({1001, kWindow}, 0), false);
    rig.write(false);
    const std::string even = rig.even();
    EXPECT_EQ(even.size(), kWindow);
    EXPECT_TRUE(even == rig.document.substr(1001)) << "the even file is not page 2";
}

TEST(ReversedEvenPages, DocumentShorterThanTheForwardPassFoundIsInputPastEnd) {
    ReverseRig rig(documentOf(repeated({100}, 5000), 0), false);
    const FileFailure failure =
        failureOf([&] { rig.write(false, static_cast<std::int64_t>(rig.document.size()) + 10); });
    EXPECT_EQ(failure.slot, kDocumentSlot);
    EXPECT_EQ(failure.step, FileStep::Read);
    EXPECT_EQ(failure.error, 62);
}

}  // namespace
}  // namespace morvane
