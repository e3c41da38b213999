#include "split/pdf_pages.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "errors/termination.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "split/slot_streams.hpp"

namespace morvane {

namespace {

constexpr std::string_view kRemakeRemedy =
    "make the PDF again from its source, or save it anew from a PDF viewer, and split that";

// libqpdf reports through a logger; nothing of it may reach the terminal, so every stream of it
// goes nowhere and the warnings are read back from the documents.
void silence(QPDF& pdf) {
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);
}

// A PDF ends with the line %%EOF; without one near its end, the file was most likely cut short
// (a download or a copy that did not finish), which says more than the reader's complaint.
bool endsAsAPdfEnds(FileSlots& slots) {
    constexpr std::int64_t kTail = 1024;
    const std::int64_t length = slots.knownLength(kDocumentSlot);
    std::string tail(static_cast<std::size_t>(std::min(length, kTail)), '\0');
    if (slots.readAt(kDocumentSlot, length - static_cast<std::int64_t>(tail.size()),
                     std::span(reinterpret_cast<std::uint8_t*>(tail.data()), tail.size())))
        return true;
    return tail.find("%%EOF") != std::string::npos;
}

[[noreturn]] void refuseUnreadable(FileSlots& slots, std::string_view complaint) {
    std::string why = "not a PDF that can be read (" + printableText(complaint) + ")";
    if (!endsAsAPdfEnds(slots)) why += ": it seems cut short";
    throw UnsplittableDocument{why, std::string(kRemakeRemedy)};
}

[[noreturn]] void refuse(FileSlots& slots, const QPDFExc& failure) {
    if (failure.getErrorCode() == qpdf_e_password)
        throw UnsplittableDocument{
            "the PDF is encrypted and opens only with its password",
            "make a copy without the password first: qpdf --password=PASSWORD --decrypt IN OUT"};
    refuseUnreadable(slots, failure.getMessageDetail());
}

[[noreturn]] void refuse(FileSlots& slots, const std::exception& failure) {
    refuseUnreadable(slots, failure.what());
}

// The document's information dictionary, as a new object of the output.
void copyInformation(QPDF& document, QPDF& output) {
    QPDFObjectHandle information = document.getTrailer().getKey("/Info");
    if (!information.isDictionary()) return;
    QPDFObjectHandle copied = QPDFObjectHandle::newDictionary();
    for (const std::string& key : information.getKeys()) {
        QPDFObjectHandle value = information.getKey(key);
        // Titles, authors and dates are strings; anything else there is left out rather than
        // carried over with whatever it refers to.
        if (value.isString() || value.isName()) copied.replaceKey(key, value.shallowCopy());
    }
    output.getTrailer().replaceKey("/Info", output.makeIndirectObject(copied));
}

// A page with nothing on it, as large as `like`.
QPDFObjectHandle blankPageLike(QPDF& output, QPDFPageObjectHelper like) {
    QPDFObjectHandle mediaBox = like.getMediaBox();
    QPDFObjectHandle::Rectangle size(0, 0, 612, 792);
    if (mediaBox.isRectangle()) size = mediaBox.getArrayAsRectangle();
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(size));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", output.newStream(std::string()));
    return output.makeIndirectObject(page);
}

class PdfSplit {
public:
    PdfSplit(FileSlots& slots, SplitEvents& events, const PageChoice& choice)
        : slots_(slots),
          events_(events),
          choice_(choice),
          length_(static_cast<std::uint64_t>(slots.knownLength(kDocumentSlot))) {}

    WholeSplit run() {
        silence(document_);
        try {
            document_.processInputSource(std::make_shared<SlotSource>(slots_, kDocumentSlot));
            QPDFPageDocumentHelper pages(document_);
            pages.pushInheritedAttributesToPage();
            pages_ = pages.getAllPages();
        } catch (const QPDFExc& failure) {
            refuse(slots_, failure);
        } catch (const std::exception& failure) {
            refuse(slots_, failure);
        }

        WholeSplit split;
        split.pages = pages_.size();
        split.padded = choice_.pad && pages_.size() % 2 == 1;
        try {
            write(Output::Odd);
            write(Output::Even);
        } catch (const QPDFExc& failure) {
            refuse(slots_, failure);
        } catch (const std::exception& failure) {
            refuse(slots_, failure);
        }
        split.repaired = repairs();
        return split;
    }

private:
    void write(Output which) {
        QPDF output;
        silence(output);
        output.emptyPDF();
        QPDFPageDocumentHelper outputPages(output);
        for (std::size_t page : pagesOf(which, pages_.size(), choice_)) {
            if (page == kBlankPage)
                outputPages.addPage(QPDFPageObjectHelper(blankPageLike(output, pages_.back())),
                                    false);
            else
                outputPages.addPage(pages_[page], false);
            checkTermination();
        }
        copyInformation(document_, output);

        const int slot = slotOf(which);
        const std::uint64_t before = written_;
        SlotPipeline pipeline(slots_, slot, [this, before](std::uint64_t total) {
            written_ = before + total;
            // The outputs together come to about the document's size; the progress never
            // claims more than all of it.
            events_.blockDone(static_cast<std::int64_t>(std::min(written_, length_)), 0);
        });
        QPDFWriter writer(output);
        writer.setOutputPipeline(&pipeline);
        // Streams go over as they are, never decoded and compressed again: the pages are the
        // document's own, and copying is all the split needs.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        pipeline.raiseWhatStopped();
        note(output);
    }

    void note(QPDF& pdf) {
        for (const QPDFExc& warning : pdf.getWarnings())
            warnings_.push_back(warning.getMessageDetail());
    }

    // The document's own warnings come first: they are what was found wrong when it was read.
    std::optional<std::string> repairs() {
        std::vector<std::string> outputs = std::move(warnings_);
        warnings_.clear();
        note(document_);
        warnings_.insert(warnings_.end(), outputs.begin(), outputs.end());
        if (warnings_.empty()) return std::nullopt;
        std::string said = printableText(warnings_.front());
        if (warnings_.size() > 1)
            said += " (and " + std::to_string(warnings_.size() - 1) + " more problems)";
        return said;
    }

    FileSlots& slots_;
    SplitEvents& events_;
    const PageChoice& choice_;
    std::uint64_t length_;
    QPDF document_;
    std::vector<QPDFPageObjectHelper> pages_;
    std::uint64_t written_ = 0;
    std::vector<std::string> warnings_;  // the outputs' until the end, then all of them
};

}  // namespace

WholeSplit splitPdf(FileSlots& slots, SplitEvents& events, const PageChoice& choice) {
    return PdfSplit(slots, events, choice).run();
}

}  // namespace morvane
