#include "cli/command_split.hpp"

#include <unistd.h>

#include <limits>
#include <optional>
#include <variant>

#include "cli/command_document.hpp"
#include "cli/named_outputs.hpp"
#include "cli/output_refusals.hpp"
#include "cli/replacement_outputs.hpp"
#include "cli/standard_error.hpp"
#include "errors/error_numbers.hpp"
#include "errors/termination.hpp"
#include "files/command_slots.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/slot_numbers.hpp"
#include "files/temporary_files.hpp"
#include "split/form_feed.hpp"
#include "split/form_feed_selection.hpp"
#include "split/reversed_pages.hpp"
#include "split/split_events.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

namespace {

// Files past the 2 GiB that the full-screen program's positions reach are split here.
constexpr std::int64_t kNoPositionLimit = std::numeric_limits<std::int64_t>::max();

class CommandSplit final : public SplitEvents {
public:
    CommandSplit(const SplitRequest& request, PageOrder order, CommandReport& report,
                 bool summarised)
        : request_(request), order_(order), report_(report), summarised_(summarised) {}

    SplitEnd run(const OutputsFor& outputsFor) {
        CommandDocument document(files_, request_.document, report_);
        const DocumentFormat format = request_.format ? *request_.format : document.format();
        const Splitter splitter = splitterFor(format);
        const bool whole = std::holds_alternative<WholeSplitter>(splitter);
        // A form-feed document's chosen pages are written aside first, and that file is split.
        const bool choosing = !whole && !request_.selection.everything();
        SplitOutputs& outputs = outputsFor(whole);
        report_.nameOutputs(&outputs);
        // A form-feed split writes the even pages backwards in a pass of their own; a whole
        // document's splitter puts its pages in any order itself.
        const bool evenApart = !whole && order_.reverseEven;
        const OutputSlots slots{files_, evenApart ? reversed_ : files_};
        outputs.prepare(slots);
        // The forward pass then writes only the odd pages; the even ones are only counted on it.
        if (evenApart) files_.discardWrites(kEvenSlot, outputs.name(kEvenSlot));
        // A document read at any place that can be read only once is copied first.
        if (document.readsInOrder() && (whole || (order_.reverseEven && !choosing)))
            document.copyAside();
        outputs.open(slots);
        if (!whole && request_.numberSheets && summarised_ && !request_.quiet)
            report_.say(unnumberedSheetsLine(report_.shown(request_.document)));

        report_.beginPhase(document.total());
        if (whole) {
            const WholeSplit split =
                std::get<WholeSplitter>(splitter)(files_, *this,
                                                  {order_.reverseEven, order_.pad, order_.turnEven,
                                                   request_.selection, request_.numberSheets});
            requireSomePage(split.taken, split.pages);
            end_ = {
                {format, split.pages, split.padded, split.landscape, split.evenTurned, split.taken},
                true,
                false,
                split.repaired};
        } else {
            std::optional<FormFeedSelected> chosen;
            if (choosing) chosen = splitChosenPages();
            splitByFormFeeds(std::get<ByteSplitter>(splitter));
            if (chosen) {
                // What the document itself held, not the file of its chosen pages.
                end_.outcome.taken = chosen->taken;
                end_.withoutFormFeeds =
                    chosen->document.pages() > 0 && chosen->document.formFeeds == 0;
            }
        }
        checkTermination();
        // Everything that can still fail is done before the outputs take their places, so that
        // a failure never reports a split whose outputs were already replaced.
        files_.closeSlot(kDocumentSlot);
        files_.closeSlot(kOddSlot);
        files_.closeSlot(kEvenSlot);
        reversed_.closeSlot(kEvenSlot);
        outputs.putInPlace();
        return end_;
    }

private:
    // --pages that took none of the document's pages ends the split as an error would.
    void requireSomePage(const PagesTaken& taken, std::uint64_t pages) const {
        if (request_.selection.ranges.empty() || taken.wholeSequence > 0 || pages > 0) return;
        throw Refusal{std::nullopt,
                      nothingTakenComplaint(report_.shown(request_.document), taken.documentPages,
                                            report_.pagesAsked())};
    }

    // The sequence's pages are written to an unnamed temporary, which then stands in the
    // document's place on slot 1.
    FormFeedSelected splitChosenPages() {
        std::string paths[2];
        UnnamedFile kept[2];
        const FormFeedSelected selected = selectFormFeedPages(
            files_, chosen_,
            [&](int slot) {
                std::string& path = paths[slot - 1];
                kept[slot - 1].fd = unnamedTemporary(path);
                if (kept[slot - 1].fd < 0)
                    raiseFailure(systemFailure(slot, FileStep::Create, errno, path));
                if (slot == 1) report_.nameCopy(path);
                const int writer = duplicateDescriptor(kept[slot - 1].fd);
                if (writer < 0) raiseFailure(systemFailure(slot, FileStep::Open, errno, path));
                chosen_.adoptDescriptor(slot, writer, Reading::AtPositions, path);
            },
            request_.selection, *this);
        requireSomePage(selected.taken, selected.pages);
        const int index = selected.slot - 1;
        chosen_.closeSlot(1);
        chosen_.closeSlot(2);
        files_.closeSlot(kDocumentSlot);
        files_.adoptDescriptor(kDocumentSlot, kept[index].fd, Reading::AtPositions, paths[index]);
        kept[index].fd = -1;
        report_.nameCopy(paths[index]);
        report_.beginPhase(static_cast<std::uint64_t>(files_.knownLength(kDocumentSlot)));
        return selected;
    }

    // A temporary's descriptor until the slot takes it.
    struct UnnamedFile {
        int fd = -1;
        ~UnnamedFile() { closeDescriptor(fd); }
    };

    void splitByFormFeeds(ByteSplitter splitter) {
        splitter(files_, *this, tally_);
        const std::uint64_t pages = tally_.pages();
        const bool padded = order_.pad && pages % 2 == 1;
        if (order_.reverseEven) {
            report_.beginPhase(static_cast<std::uint64_t>(files_.position(kEvenSlot)) +
                               (padded ? 1 : 0));
            writeEvenPagesReversed(
                {files_, files_.position(kDocumentSlot), pages, tally_.endsInsidePage, reversed_,
                 order_.pad},
                [this] {
                    report_.showProgress(static_cast<std::uint64_t>(reversed_.position(kEvenSlot)));
                });
        }
        end_ = {{DocumentFormat::FormFeed, pages, padded, false, false, {pages, pages, false}},
                false,
                pages > 0 && tally_.formFeeds == 0,
                std::nullopt};
    }

    // The empty page of --pad, before the splitter cuts the files; a reversed even file gets it
    // on its own pass.
    void lastPageWritten() override {
        if (order_.pad && !order_.reverseEven && tally_.pages() % 2 == 1)
            files_.writeByte(kEvenSlot, kFormFeed);
    }

    // The split's reports: the count is the splitter's, the line follows the document's bytes.
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override {
        report_.showProgress(static_cast<std::uint64_t>(position));
    }

    const SplitRequest& request_;
    PageOrder order_;
    CommandReport& report_;
    CommandSlots files_{realSystemCalls(), kNoPositionLimit};  // document, odd file, even file
    CommandSlots reversed_{realSystemCalls(),
                           kNoPositionLimit};  // the even file, written backwards
    CommandSlots chosen_{realSystemCalls(),
                         kNoPositionLimit};  // a form-feed document's chosen pages, written aside
    bool summarised_;                        // the summary is this split's own, not its caller's
    PageTally tally_;
    SplitEnd end_;
};

}  // namespace

int runCommandSplit(const SplitRequest& request, PageOrder order, const OutputsFor& outputsFor,
                    SplitOutcome* outcome) noexcept {
    try {
        CommandReport report(request.document, request.quiet);
        try {
            report.askedFor(request.selection, request.pagesText);
            CommandSplit split(request, order, report, outcome == nullptr);
            report.finished(split.run(outputsFor), outcome);
            return 0;
        } catch (...) {
            return report.failed();
        }
    } catch (...) {
        writeAllTo(STDERR_FILENO, errorLine({}, error::kOutOfMemory, 0));
        return 1;
    }
}

int splitFromCommandLine(const SplitRequest& request) noexcept {
    std::optional<NamedOutputs> named;
    std::optional<ReplacementOutputs> replacing;
    return runCommandSplit(
        request, {request.reverseEven, request.pad}, [&](bool wholeDocument) -> SplitOutputs& {
            if (wholeDocument)
                return replacing.emplace(request.document, request.odd, request.even);
            return named.emplace(request.document, request.odd, request.even);
        });
}

}  // namespace morvane
