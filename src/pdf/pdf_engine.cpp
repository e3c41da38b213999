// The PDF module: a PDF split by its page tree through libqpdf, each output a PDF of its own with
// the document's information (title, author) carried over. The document is read once, and both
// outputs are written from that one reading, each in its turn.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/slot_numbers.hpp"
#include "pdf/decode_budget.hpp"
#include "pdf/host_streams.hpp"
#include "pdf/page_rotation.hpp"
#include "pdf/page_tree.hpp"
#include "pdf/pdf_limits.hpp"
#include "pdf/sheet_numbers.hpp"
#include "split/output.hpp"
#include "split/page_selection.hpp"
#include "split/pdf_module.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

namespace {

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
bool endsAsAPdfEnds(const PdfHost& host) {
    constexpr std::int64_t kTail = 1024;
    std::string tail(static_cast<std::size_t>(std::min(host.length, kTail)), '\0');
    if (!host.read(host.context, host.length - static_cast<std::int64_t>(tail.size()),
                   reinterpret_cast<std::uint8_t*>(tail.data()), tail.size()))
        throw HostStopped{};
    return tail.find("%%EOF") != std::string::npos;
}

UnsplittableDocument unreadable(const PdfHost& host, std::string_view complaint) {
    std::string why = "not a PDF that can be read (" + printableText(complaint) + ")";
    if (!endsAsAPdfEnds(host)) why += ": it seems cut short";
    return {why, kRemakeRemedy};
}

UnsplittableDocument unsplittableBy(const PdfHost& host, const QPDFExc& failure) {
    if (failure.getErrorCode() == qpdf_e_password)
        return {"the PDF is encrypted and opens only with its password",
                "make a copy without the password first: qpdf --password=PASSWORD --decrypt IN "
                "OUT"};
    return unreadable(host, failure.getMessageDetail());
}

// libqpdf takes most failures while it reads for damage it can mend, running out of memory
// among them; a split that ran out is never a repaired one, so the failure is noted on its way.
bool ranOutOfMemory = false;

void noteOutOfMemory() {
    ranOutOfMemory = true;
    throw std::bad_alloc();
}

class MemoryWatch {
public:
    MemoryWatch() : previous_(std::set_new_handler(noteOutOfMemory)) { ranOutOfMemory = false; }
    ~MemoryWatch() { std::set_new_handler(previous_); }
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

private:
    std::new_handler previous_;
};

UnsplittableDocument damagedPage(std::size_t page) {
    return {"page " + std::to_string(page + 1) + " of the PDF is damaged beyond repair",
            kRemakeRemedy};
}

// The document's information dictionary, as a new object: titles, authors and dates are strings;
// anything else there is left out rather than carried over with whatever it refers to.
std::optional<QPDFObjectHandle> informationOf(QPDF& document) {
    QPDFObjectHandle information = document.getTrailer().getKey("/Info");
    if (!information.isDictionary()) return std::nullopt;
    QPDFObjectHandle copied = QPDFObjectHandle::newDictionary();
    for (const std::string& key : information.getKeys()) {
        QPDFObjectHandle value = information.getKey(key);
        if (value.isString() || value.isName()) copied.replaceKey(key, value.shallowCopy());
    }
    return document.makeIndirectObject(copied);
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

// Wider than tall as the page is shown: its media box turned by its rotation.
bool isWide(QPDFPageObjectHelper page) {
    QPDFObjectHandle box = page.getMediaBox();
    if (!box.isRectangle()) return false;
    const QPDFObjectHandle::Rectangle size = box.getArrayAsRectangle();
    const double width = std::abs(size.urx - size.llx);
    const double height = std::abs(size.ury - size.lly);
    const bool across = rotationOf(page.getObjectHandle()) % 180 == 90;
    return across ? height > width : width > height;
}

// The page shown upside down: only its rotation changes, nothing of its content is read.
void turnHalfway(QPDFObjectHandle page) {
    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger((rotationOf(page) + 180) % 360));
}

// The selection as the request carries it.
PageSelection selectionOf(const PdfRequest& request) {
    PageSelection selection;
    for (std::size_t at = 0; at < request.rangeCount; ++at)
        selection.ranges.push_back({request.ranges[at].first, request.ranges[at].last});
    selection.copies = request.copies;
    selection.firstSheet = request.firstSheet;
    selection.endSheet = request.endSheet;
    return selection;
}

class PdfSplitting {
public:
    PdfSplitting(const PdfHost& host, const PdfRequest& request)
        : host_(host),
          choice_{request.reverseEven,
                  request.pad,
                  {request.turnPortrait, request.turnLandscape},
                  selectionOf(request),
                  request.numberSheets} {}

    // The pages split, or the reason the document cannot be.
    std::variant<WholeSplit, UnsplittableDocument> run() {
        silence(document_);
        try {
            document_.processInputSource(std::make_shared<HostSource>(host_));
            if (auto fault = pageTreeFault(document_)) return *fault;
            QPDFPageDocumentHelper pages(document_);
            pages.pushInheritedAttributesToPage();
            pages_ = pages.getAllPages();
            if (pages_.empty() && (document_.anyWarnings() || claimsPages()))
                return UnsplittableDocument{"the PDF has no pages that can be found",
                                            kRemakeRemedy};
            for (std::size_t page = 0; page < pages_.size(); ++page)
                if (!pages_[page].getObjectHandle().isDictionary()) return damagedPage(page);
            const PageSequence sequence(choice_.selection, pages_.size());
            taken_ = {pages_.size(), sequence.wholeSize(), sequence.clipped()};
            // Nothing of a document with pages to print: no output is written, and the count
            // says so to the program, which refuses it with its own words.
            if (!pages_.empty() && sequence.size() == 0)
                return WholeSplit{0, false, repairs(), false, false, taken_};
            if (sequence.size() > kMaxPages)
                return UnsplittableDocument{
                    "the pages asked for come to more than " + std::to_string(kMaxPages) +
                        ", the most one split takes",
                    "ask for fewer copies or fewer pages (--pages) in each run"};
            sequenceSize_ = sequence.size();
            // The shape of the first page taken, the same for every window of the same selection.
            const PageSequence whole(choice_.selection.sheets(0, kToTheEnd), pages_.size());
            landscape_ = !pages_.empty() && isWide(pages_[whole.size() > 0 ? whole[0] : 0]);
            turned_ = choice_.turnEven.forShape(landscape_);
            if (auto fault = write(Output::Odd)) return *fault;
            if (auto fault = write(Output::Even)) return *fault;
        } catch (const LimitReached& limit) {
            return UnsplittableDocument{limit.why, limit.remedy};
        } catch (const QPDFExc& failure) {
            return unsplittableBy(host_, failure);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& failure) {
            return unreadable(host_, failure.what());
        }
        return WholeSplit{sequenceSize_, choice_.pad && sequenceSize_ % 2 == 1,
                          repairs(),     landscape_,
                          turned_,       taken_};
    }

private:
    // A PDF without pages is one (qpdf --empty makes it); one whose page tree counts pages it
    // does not hold has lost them.
    bool claimsPages() {
        QPDFObjectHandle count = document_.getRoot().getKey("/Pages").getKey("/Count");
        return count.isInteger() && count.getIntValue() > 0;
    }

    // Why the output could not be made whole, or nothing when it was written. The output is
    // written from the document itself, under a catalog and a page tree of its own, with every
    // page it does not hold made null meanwhile: what a copy into a new document would make of
    // the references to those pages, without the copy, which held as much again as the pages.
    std::optional<UnsplittableDocument> write(Output which) {
        const OutputPages dealt(which, pages_.size(), choice_);
        const std::vector<std::size_t> given = pagesOf(which, pages_.size(), choice_);
        std::vector<bool> held(pages_.size(), false);
        for (std::size_t page : given)
            if (page != kBlankPage) held[page] = true;
        // Each page the output holds is a page object of its own, as a page tree must have them:
        // a page's first place takes the document's own object (which links to it reach), every
        // other place a copy of its dictionary that shares its content. What is made for the
        // output, and the document's own pages as they were, are kept to undo after the write.
        std::vector<QPDFObjectHandle> objects(given.size());
        std::vector<QPDFObjectHandle> made;
        std::vector<QPDFObjectHandle> asTheyWere(pages_.size());
        std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>> restored;
        // A blank is as large as the page on the other side of its sheet, which is made null
        // below: every blank is made first.
        for (std::size_t at = 0; at < given.size(); ++at)
            if (given[at] == kBlankPage)
                made.push_back(objects[at] = blankPageLike(document_, pages_[frontOf(dealt, at)]));
        // A page in one place only is the document's own object, changed for this output and
        // never again needed as it was: no other output holds it (each page of the sequence lies
        // on the same side of every sheet it is on), so nothing of it is kept to undo.
        std::vector<std::uint32_t> places(pages_.size(), 0);
        for (std::size_t page : given)
            if (page != kBlankPage) ++places[page];
        for (std::size_t at = 0; at < given.size(); ++at) {
            const std::size_t page = given[at];
            if (page == kBlankPage) continue;
            QPDFObjectHandle own = pages_[page].getObjectHandle();
            if (places[page] == 1 && own.isIndirect()) {
                objects[at] = own;
                continue;
            }
            if (!asTheyWere[page].isInitialized()) {
                asTheyWere[page] = own.shallowCopy();
                if (own.isIndirect()) {
                    restored.emplace_back(own.getObjGen(), asTheyWere[page]);
                    objects[at] = own;
                    continue;
                }
            }
            made.push_back(objects[at] =
                               document_.makeIndirectObject(asTheyWere[page].shallowCopy()));
        }
        std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>> hidden;
        for (std::size_t page = 0; page < pages_.size(); ++page) {
            QPDFObjectHandle object = pages_[page].getObjectHandle();
            if (held[page] || !object.isIndirect()) continue;
            hidden.emplace_back(object.getObjGen(), object.shallowCopy());
            document_.replaceObject(object.getObjGen(), QPDFObjectHandle::newNull());
        }

        QPDFObjectHandle tree = document_.makeIndirectObject(QPDFObjectHandle::newDictionary());
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        const bool turning = turned_ && which == Output::Even;
        std::optional<SheetNumbers> numbers;
        if (choice_.numberSheets && which == Output::Odd) numbers.emplace(document_);
        for (std::size_t at = 0; at < given.size(); ++at) {
            QPDFObjectHandle object = objects[at];
            object.replaceKey("/Parent", tree);
            if (turning) turnHalfway(object);
            if (numbers) numbers->number(object, dealt.sheetOf(at) + 1);
            kids.appendItem(object);
            if (host_.stopping(host_.context)) throw HostStopped{};
        }
        tree.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        tree.replaceKey("/Kids", kids);
        tree.replaceKey("/Count",
                        QPDFObjectHandle::newInteger(static_cast<long long>(given.size())));
        QPDFObjectHandle catalog = QPDFObjectHandle::newDictionary();
        catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
        catalog.replaceKey("/Pages", tree);

        // The trailer for this output only: its catalog and the document's information.
        const std::optional<QPDFObjectHandle> information = informationOf(document_);
        QPDFObjectHandle trailer = document_.getTrailer();
        std::vector<std::pair<std::string, QPDFObjectHandle>> trailerKeys;
        for (const std::string& key : trailer.getKeys()) {
            trailerKeys.emplace_back(key, trailer.getKey(key));
            if (key != "/Size") trailer.removeKey(key);
        }
        trailer.replaceKey("/Root", document_.makeIndirectObject(catalog));
        if (information) trailer.replaceKey("/Info", *information);

        HostPipeline pipeline(host_, slotOf(which));
        QPDFWriter writer(document_);
        writer.setOutputPipeline(&pipeline);
        // Streams go over as they are, never decoded and compressed again: the pages are the
        // document's own, and copying is all the split needs.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setPreserveEncryption(false);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        if (pipeline.stopped()) throw HostStopped{};

        std::optional<UnsplittableDocument> fault = checkPages(kids, given);
        for (const auto& [key, value] : trailerKeys) trailer.replaceKey(key, value);
        for (auto& [number, page] : hidden) document_.replaceObject(number, page);
        for (auto& [number, page] : restored) document_.replaceObject(number, page);
        // What was made for this output is of no use to the next: it goes, and its memory with it.
        for (QPDFObjectHandle& object : made)
            document_.replaceObject(object.getObjGen(), QPDFObjectHandle::newNull());
        return fault;
    }

    // The document's page on the front of the sheet that the output's page `at` lies on: the
    // page before a blank in the sequence. The last page where the sequence has none there.
    std::size_t frontOf(const OutputPages& dealt, std::size_t at) const {
        const PageSequence& sequence = dealt.sequence();
        const std::uint64_t front = 2 * (dealt.sheetOf(at) - sequence.firstSheet());
        const std::size_t page = front < sequence.size() ? sequence[front] : kNoPage;
        return page == kNoPage ? pages_.size() - 1 : page;
    }

    // The output holds a page for each page it was given, every one a page; the library mends
    // what it can while it reads and writes, and mending must not cost a page.
    std::optional<UnsplittableDocument> checkPages(QPDFObjectHandle kids,
                                                   const std::vector<std::size_t>& given) {
        for (std::size_t at = 0; at < given.size(); ++at) {
            const std::size_t page = given[at] == kBlankPage ? pages_.size() - 1 : given[at];
            if (static_cast<int>(at) >= kids.getArrayNItems() ||
                !kids.getArrayItem(static_cast<int>(at)).isDictionary())
                return damagedPage(page);
        }
        if (static_cast<std::size_t>(kids.getArrayNItems()) != given.size())
            return UnsplittableDocument{"the PDF's pages could not be written as they were given",
                                        kRemakeRemedy};
        return std::nullopt;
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

    const PdfHost& host_;
    PageChoice choice_;
    PagesTaken taken_;
    std::uint64_t sequenceSize_ = 0;
    bool landscape_ = false;
    bool turned_ = false;
    QPDF document_;
    std::vector<QPDFPageObjectHelper> pages_;
    std::vector<std::string> warnings_;  // the outputs' until the end, then all of them
};

void copyText(char* into, std::size_t room, std::string_view text) {
    const std::size_t count = std::min(text.size(), room - 1);
    std::memcpy(into, text.data(), count);
    into[count] = '\0';
}

}  // namespace

}  // namespace morvane

extern "C" __attribute__((visibility("default"))) void morvane_split_pdf_3(
    const morvane::PdfHost* host, const morvane::PdfRequest* request, morvane::PdfResult* result) {
    using namespace morvane;
    *result = PdfResult{};
    try {
        const MemoryWatch watch;
        const DecodeBudget budget;
        auto split = PdfSplitting(*host, *request).run();
        if (ranOutOfMemory) {
            result->outcome = PdfOutcome::OutOfMemory;
            return;
        }
        // The bound holds even where the library caught what was thrown to stop it.
        if (budget.exceeded()) {
            const LimitReached limit = budget.reached();
            split = UnsplittableDocument{limit.why, limit.remedy};
        }
        if (const auto* unsplittable = std::get_if<UnsplittableDocument>(&split)) {
            result->outcome = PdfOutcome::Refused;
            copyText(result->why, sizeof result->why, unsplittable->why);
            copyText(result->remedy, sizeof result->remedy, unsplittable->remedy);
            return;
        }
        const WholeSplit& done = std::get<WholeSplit>(split);
        result->outcome = PdfOutcome::Split;
        result->pages = done.pages;
        result->padded = done.padded;
        result->landscape = done.landscape;
        result->evenTurned = done.evenTurned;
        result->documentPages = done.taken.documentPages;
        result->wholeSequence = done.taken.wholeSequence;
        result->clipped = done.taken.clipped;
        if (done.repaired) copyText(result->repaired, sizeof result->repaired, *done.repaired);
    } catch (const HostStopped&) {
        result->outcome = PdfOutcome::Stopped;
    } catch (...) {
        result->outcome = PdfOutcome::OutOfMemory;
    }
}
