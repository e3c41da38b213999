// The PDF split in this process, through the module the program loads: what crosses between the
// two (the document's bytes, the outputs, a failure of either, a signal) arrives whole. Run
// under the sanitizers too, which the command line's tests of the real binary are not.

#include "split/pdf_pages.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "split/split_events.hpp"
#include "support/failing_calls.hpp"
#include "support/hostile_pdfs.hpp"
#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/sanitized.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::TempDir;
using testing::writeFile;

class CountingEvents final : public SplitEvents {
public:
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override {
        EXPECT_GE(position, last);
        last = position;
        ++blocks;
    }
    std::int64_t last = 0;
    int blocks = 0;
};

int pagesIn(const std::string& path) {
    const testing::ShellRun count = testing::shell("qpdf --show-npages '" + path + "' 2>/dev/null");
    return count.status == 0 ? std::stoi(count.out) : -1;
}

// A 40-page PDF of groff's, made once.
const std::string& document() {
    static TempDir dir;
    static const std::string path = [] {
        writeFile(dir.file("doc.ms"), testing::numberedSource(40));
        const std::string made = dir.file("doc.pdf");
        const std::string command =
            "groff -ms -T pdf '" + dir.file("doc.ms") + "' > '" + made + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? made : std::string();
    }();
    return path;
}

#define NEEDS_A_PDF()                                               \
    MORVANE_NEEDS(!document().empty() && pagesIn(document()) == 40, \
                  "groff with its PDF device, or qpdf")

// The pages the outputs must hold, by the number each says: odd ones up, even ones up or down.
std::vector<int> numbered(int first, int last, int step) {
    std::vector<int> numbers;
    for (int page = first; step > 0 ? page <= last : page >= last; page += step)
        numbers.push_back(page);
    return numbers;
}

struct Opened {
    TempDir dir;
    FileSlots slots;
    explicit Opened(SystemCalls calls = realSystemCalls()) : slots(std::move(calls)) {
        slots.openSlot(1, document(), Naming::AsPath);
        slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
        slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    }
};

// Each output holds its pages in order, told apart by the number each page says.
TEST(PdfPages, SplitThroughTheModuleIntoTwoPdfs) {
    NEEDS_A_PDF();
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    for (const bool reverseEven : {false, true}) {
        Opened opened;
        CountingEvents events;
        const WholeSplit split = splitPdf(opened.slots, events, {reverseEven, true});
        opened.slots.closeSlot(2);
        opened.slots.closeSlot(3);
        EXPECT_EQ(split.pages, 40u);
        EXPECT_FALSE(split.padded);
        EXPECT_FALSE(split.repaired);
        EXPECT_EQ(pagesIn(opened.dir.file("odd.pdf")), 20);
        EXPECT_EQ(pagesIn(opened.dir.file("even.pdf")), 20);
        EXPECT_EQ(testing::numbersOfPdfPages(opened.dir.file("odd.pdf")), numbered(1, 39, 2));
        EXPECT_EQ(testing::numbersOfPdfPages(opened.dir.file("even.pdf")),
                  reverseEven ? numbered(40, 2, -2) : numbered(2, 40, 2))
            << (reverseEven ? "reversed" : "forward");
        EXPECT_GT(events.blocks, 0);
    }
}

// The streams the module decodes itself: a cross-reference stream with PNG predictors, and object
// streams, as qpdf writes them. Every page is there, in its place.
TEST(PdfPages, ObjectStreamsAndAPredictedCrossReferenceStreamAreRead) {
    NEEDS_A_PDF();
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    TempDir dir;
    const std::string packed = dir.file("packed.pdf");
    ASSERT_EQ(testing::shell("qpdf --object-streams=generate '" + document() + "' '" + packed + "'")
                  .status,
              0);
    ASSERT_NE(testing::readFile(packed).find("/Predictor 12"), std::string::npos);
    FileSlots slots(realSystemCalls());
    slots.openSlot(1, packed, Naming::AsPath);
    slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
    slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    CountingEvents events;
    const WholeSplit split = splitPdf(slots, events, {true, false});
    slots.closeSlot(2);
    slots.closeSlot(3);
    EXPECT_EQ(split.pages, 40u);
    EXPECT_FALSE(split.repaired) << *split.repaired;
    EXPECT_EQ(testing::numbersOfPdfPages(dir.file("odd.pdf")), numbered(1, 39, 2));
    EXPECT_EQ(testing::numbersOfPdfPages(dir.file("even.pdf")), numbered(40, 2, -2));
}

// A page of the other output that one page links to stays out of this output: the link goes
// nowhere, and neither the page nor what it shows is written here.
TEST(PdfPages, ALinkToAPageOfTheOtherOutputDoesNotBringItAlong) {
    MORVANE_NEEDS(testing::shell("command -v qpdf").status == 0, "qpdf");
    const auto page = [](int contents, const std::string& more) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
               std::to_string(contents) + " 0 R" + more + " >>";
    };
    const auto shown = [](const std::string& text) {
        const std::string operators = "BT (" + text + ") Tj ET";
        return "<< /Length " + std::to_string(operators.size()) + " >>\nstream\n" + operators +
               "\nendstream";
    };
    TempDir dir;
    writeFile(dir.file("doc.pdf"),
              testing::pdf_parts::withTable(
                  {{1, testing::pdf_parts::catalog()},
                   {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                   {3, page(5, " /Annots [7 0 R]")},
                   {4, page(6, "")},
                   {5, shown("FIRST PAGE")},
                   {6, shown("SECOND PAGE")},
                   {7, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /Fit] >>"}}));
    FileSlots slots(realSystemCalls());
    slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
    slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
    slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    CountingEvents events;
    const WholeSplit split = splitPdf(slots, events, {});
    slots.closeSlot(2);
    slots.closeSlot(3);
    EXPECT_FALSE(split.repaired) << *split.repaired;
    const auto unpacked = [&](const std::string& name) {
        return testing::shell("qpdf --qdf --object-streams=disable '" + dir.file(name) + "' -").out;
    };
    const std::string odd = unpacked("odd.pdf"), even = unpacked("even.pdf");
    EXPECT_NE(odd.find("FIRST PAGE"), std::string::npos);
    EXPECT_EQ(odd.find("SECOND PAGE"), std::string::npos);
    EXPECT_NE(even.find("SECOND PAGE"), std::string::npos);
    EXPECT_EQ(even.find("FIRST PAGE"), std::string::npos);
    EXPECT_EQ(pagesIn(dir.file("odd.pdf")), 1);
    EXPECT_EQ(pagesIn(dir.file("even.pdf")), 1);
}

// A write that fails in the module's middle is the slot's own failure, with its errno and name,
// as any other write's; so is a read of the document.
TEST(PdfPages, FailuresOfTheSlotsComeBackAsTheirFileErrors) {
    NEEDS_A_PDF();
    for (const bool reading : {false, true}) {
        FailingCalls failing;
        Opened opened(failing.calls());
        if (reading) {
            failing.readPath = document();
            failing.readErrno = EIO;
        } else {
            failing.writePath = opened.dir.file("even.pdf");
            failing.writeBudget = 1000;
            failing.writeErrno = ENOSPC;
        }
        CountingEvents events;
        try {
            splitPdf(opened.slots, events, {});
            ADD_FAILURE() << "split with a failing " << (reading ? "read" : "write");
        } catch (const FileError& failed) {
            EXPECT_EQ(failed.failure().slot, reading ? 1 : 3);
            EXPECT_EQ(failed.failure().step, reading ? FileStep::Read : FileStep::Write);
            EXPECT_EQ(failed.failure().systemError, reading ? EIO : ENOSPC);
            EXPECT_EQ(failed.failure().name, reading ? document() : opened.dir.file("even.pdf"));
        }
    }
}

// A document made to harm its reader is refused with its reason, in the module's own process: the
// recursion, the decoding and the checks of what was written all run here under the sanitizers.
TEST(PdfPages, HostileDocumentsAreRefusedWithTheirReason) {
    const std::size_t mebibyte = std::size_t{1} << 20;
    const std::vector<std::pair<std::string, std::string>> cases{
        {testing::deepPageTree(20000), "the PDF's page tree is more than 256 levels deep"},
        {testing::loopingPageTree(), "the PDF's page tree reaches one of its nodes twice (a loop)"},
        {testing::deepDictionary(100000), "page 1 of the PDF is damaged beyond repair"},
        {testing::pagesLost(3), "the PDF has no pages that can be found"},
        {testing::objectStreamBomb(1, testing::plainOrSanitized<std::size_t>(600, 200) * mebibyte),
         "one of its compressed streams decodes to more than 128 MiB"},
        {testing::objectStreamBomb(5, 110 * mebibyte),
         "its compressed objects decode to more than 512 MiB"}};
    for (const auto& [document, said] : cases) {
        TempDir dir;
        writeFile(dir.file("doc.pdf"), document);
        FileSlots slots(realSystemCalls());
        slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
        slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
        slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
        CountingEvents events;
        try {
            splitPdf(slots, events, {});
            ADD_FAILURE() << "split: " << said;
        } catch (const UnsplittableDocument& refused) {
            EXPECT_EQ(refused.why.substr(0, said.size()), said);
            EXPECT_FALSE(refused.remedy.empty()) << said;
        }
    }
}

// A terminating signal stops the split at the next page, as the program's end by that signal.
// In a child process of its own: the signal stays recorded for the rest of the process.
TEST(PdfPages, ASignalEndsTheSplitAsTheProgramsEnd) {
    NEEDS_A_PDF();
    EXPECT_EXIT(
        {
            installTerminationHandlers();
            Opened opened;
            CountingEvents events;
            ::raise(SIGUSR1);
            int status = 1;
            try {
                splitPdf(opened.slots, events, {});
            } catch (const ProgramEnd& end) {
                if (end.way() == ProgramEnd::Way::Signal && end.code() == SIGUSR1) status = 0;
            }
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane
