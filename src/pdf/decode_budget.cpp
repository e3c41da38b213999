/*
 * Replaces libqpdf's Flate, run-length and LZW stream filters for the whole process, so that what
 * a split decodes is counted while it is being decoded. Constructing a DecodeBudget registers the
 * filters once and makes that budget the current one; destroying it leaves none, and decoding then
 * goes uncounted. Flate data runs through inflate, Counted and, when a predictor is set,
 * Unpredicted before it reaches libqpdf's next pipeline. Counted charges each block to the current
 * budget, whose spend throws when a bound is passed, so the block goes no further.
 */
#include "pdf/decode_budget.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_RunLength.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFStreamFilter.hh>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/pdf_limits.hpp"

namespace morvane {

namespace {

DecodeBudget* current = nullptr;

// Bytes on their way from a filter to the next pipeline, spent from the split's budget first.
class Counted final : public Pipeline {
public:
    explicit Counted(Pipeline* to) : Pipeline("decoded bytes", to) {}
    void write(unsigned char const* data, size_t length) override {
        // Charged before it is passed on, with decoded_ still excluding this block, as spend
        // expects.
        if (current != nullptr) current->spend(length, decoded_);
        decoded_ += length;
        getNext()->write(data, length);
    }
    void finish() override { getNext()->finish(); }

private:
    // Bytes of this one stream so far; libqpdf gets a new filter, and so a new count, for each
    // stream.
    std::uint64_t decoded_ = 0;
};

// The predictors that cross-reference streams are written with: PNG's row filters, or TIFF's
// horizontal differences of 8-bit samples. They never lengthen what they are given.
class Unpredicted final : public Pipeline {
public:
    Unpredicted(Pipeline* to, bool png, std::size_t rowBytes, std::size_t pixelBytes)
        : Pipeline("predictor", to),
          png_(png),
          rowSize_(rowBytes + (png ? 1 : 0)),
          pixelBytes_(pixelBytes),
          previous_(rowBytes, 0) {
        row_.reserve(rowSize_);
    }

    void write(unsigned char const* data, size_t length) override {
        while (length > 0) {
            // Blocks need not end where rows do. With rows of 6 bytes and 4 already held, a block
            // of 10 gives 2 to finish that row, 6 for a whole one, and keeps 2 for the next call.
            const std::size_t count = std::min(length, rowSize_ - row_.size());
            row_.insert(row_.end(), data, data + count);
            data += count;
            length -= count;
            if (row_.size() == rowSize_) emit();
        }
    }

    void finish() override {
        // A last row cut short is still decoded, at the length it has.
        if (!row_.empty()) emit();
        getNext()->finish();
    }

private:
    void emit() {
        if (png_)
            unfilterPng();
        else
            undoDifferences();
        row_.clear();
    }

    void undoDifferences() {
        // Going left to right in place, the byte added is already restored: with one byte per
        // pixel, 10, 5, 250 becomes 10, 15, 9, as sums wrap at 256.
        for (std::size_t at = pixelBytes_; at < row_.size(); ++at)
            row_[at] = static_cast<unsigned char>(row_[at] + row_[at - pixelBytes_]);
        getNext()->write(row_.data(), row_.size());
    }

    void unfilterPng() {
        const unsigned char type = row_[0];
        unsigned char* out = row_.data() + 1;
        const std::size_t size = row_.size() - 1;
        for (std::size_t at = 0; at < size; ++at) {
            // Left comes from this row, already decoded; up and upLeft from the decoded row above.
            // Neighbours before the first pixel count as 0.
            const int left = at >= pixelBytes_ ? out[at - pixelBytes_] : 0;
            const int up = previous_[at];
            const int upLeft = at >= pixelBytes_ ? previous_[at - pixelBytes_] : 0;
            int add = 0;
            switch (type) {
                case 0: break;
                case 1: add = left; break;
                case 2: add = up; break;
                case 3: add = (left + up) / 2; break;
                case 4: {
                    // Paeth: the neighbour nearest to left + up - upLeft, ties going to left, then
                    // up. Left 10, up 20 and upLeft 15 guess 15, so upLeft is added.
                    const int guess = left + up - upLeft;
                    const int toLeft = std::abs(guess - left);
                    const int toUp = std::abs(guess - up);
                    const int toUpLeft = std::abs(guess - upLeft);
                    add = toLeft <= toUp && toLeft <= toUpLeft ? left
                          : toUp <= toUpLeft                   ? up
                                                               : upLeft;
                    break;
                }
                default: throw std::runtime_error("invalid PNG predictor " + std::to_string(type));
            }
            out[at] = static_cast<unsigned char>(out[at] + add);
        }
        std::copy(out, out + size, previous_.begin());
        getNext()->write(out, size);
    }

    bool png_;
    // Includes the filter type byte that begins a PNG row; previous_ holds rows without it, and
    // starts as zeros for the first row.
    std::size_t rowSize_;
    std::size_t pixelBytes_;
    std::vector<unsigned char> previous_;
    std::vector<unsigned char> row_;
};

// A missing key and a null value both give the default; a value of another type gives nullopt, for
// which setDecodeParms refuses the stream.
std::optional<long long> integerOr(QPDFObjectHandle parameters, const char* key,
                                   long long otherwise) {
    QPDFObjectHandle value = parameters.getKey(key);
    if (value.isNull()) return otherwise;
    if (!value.isInteger()) return std::nullopt;
    return value.getIntValue();
}

class BoundedFlate final : public QPDFStreamFilter {
public:
    bool setDecodeParms(QPDFObjectHandle parameters) override {
        if (parameters.isNull()) return true;
        if (!parameters.isDictionary()) return false;
        const auto predictor = integerOr(parameters, "/Predictor", 1);
        const auto colors = integerOr(parameters, "/Colors", 1);
        const auto bits = integerOr(parameters, "/BitsPerComponent", 8);
        const auto columns = integerOr(parameters, "/Columns", 1);
        if (!predictor || !colors || !bits || !columns) return false;
        if (*predictor == 1) return true;
        // Checked before the casts to unsigned below, and keeps a row to at most 32 * 16 * 2^24 =
        // 2^33 bits.
        if (*colors < 1 || *colors > 32 || *columns < 1 || *columns > (1 << 24)) return false;
        if (*bits != 1 && *bits != 2 && *bits != 4 && *bits != 8 && *bits != 16) return false;
        png_ = *predictor >= 10 && *predictor <= 15;
        if (!png_ && (*predictor != 2 || *bits != 8)) return false;
        predicted_ = true;
        const auto sampleBits = static_cast<std::size_t>(*colors * *bits);
        // Both sizes round up to whole bytes: 3 colours of 4 bits in 5 columns are 60 bits, so 8
        // bytes a row and 2 a pixel.
        rowBytes_ = (sampleBits * static_cast<std::size_t>(*columns) + 7) / 8;
        pixelBytes_ = std::max<std::size_t>(1, (sampleBits + 7) / 8);
        return true;
    }

    // Built from the far end back, since each pipeline needs its successor. Counting comes ahead
    // of the predictor, so PNG type bytes are charged too.
    Pipeline* getDecodePipeline(Pipeline* next) override {
        Pipeline* after = next;
        if (predicted_) {
            unpredicted_ = std::make_unique<Unpredicted>(next, png_, rowBytes_, pixelBytes_);
            after = unpredicted_.get();
        }
        counted_ = std::make_unique<Counted>(after);
        inflate_ = std::make_unique<Pl_Flate>("inflate", counted_.get(), Pl_Flate::a_inflate);
        return inflate_.get();
    }

private:
    bool predicted_ = false;
    bool png_ = false;
    std::size_t rowBytes_ = 0;
    std::size_t pixelBytes_ = 1;
    // The pipelines hold plain pointers to one another, so the filter owns them; declared in this
    // order, each is destroyed before the one it writes to.
    std::unique_ptr<Unpredicted> unpredicted_;
    std::unique_ptr<Counted> counted_;
    std::unique_ptr<Pl_Flate> inflate_;
};

class BoundedRunLength final : public QPDFStreamFilter {
public:
    Pipeline* getDecodePipeline(Pipeline* next) override {
        counted_ = std::make_unique<Counted>(next);
        expand_ =
            std::make_unique<Pl_RunLength>("run length", counted_.get(), Pl_RunLength::a_decode);
        return expand_.get();
    }

private:
    std::unique_ptr<Counted> counted_;
    std::unique_ptr<Pl_RunLength> expand_;
};

// Refusing the parameters, even absent ones, tells libqpdf that the stream cannot be decoded; the
// pass-through below only satisfies the interface.
class UndecodedLzw final : public QPDFStreamFilter {
public:
    bool setDecodeParms(QPDFObjectHandle) override { return false; }
    Pipeline* getDecodePipeline(Pipeline* next) override { return next; }
};

void registerBoundedFilters() {
    // The short names are registered as well, so that an abbreviated filter name does not get
    // round the count.
    for (const char* name : {"/FlateDecode", "/Fl"})
        QPDF::registerStreamFilter(name, [] { return std::make_shared<BoundedFlate>(); });
    for (const char* name : {"/RunLengthDecode", "/RL"})
        QPDF::registerStreamFilter(name, [] { return std::make_shared<BoundedRunLength>(); });
    for (const char* name : {"/LZWDecode", "/LZW"})
        QPDF::registerStreamFilter(name, [] { return std::make_shared<UndecodedLzw>(); });
}

}  // namespace

DecodeBudget::DecodeBudget() : left_(kMaxDecodedBytes) {
    static std::once_flag registered;
    std::call_once(registered, registerBoundedFilters);
    current = this;
}

DecodeBudget::~DecodeBudget() { current = nullptr; }

LimitReached decodedTooMuch(bool inOneStream) {
    const std::string most = inOneStream ? "one of its compressed streams decodes to more than " +
                                               std::to_string(kMaxStreamBytes >> 20) +
                                               " MiB, the most one split decodes from one"
                                         : "its compressed objects decode to more than " +
                                               std::to_string(kMaxDecodedBytes >> 20) +
                                               " MiB, the most one split decodes";
    return {most + " (a compression bomb, if it was not made so)",
            "if the PDF is genuine, write it without object streams first (qpdf "
            "--object-streams=disable IN OUT) and split that"};
}

// A block that exactly fills what is left is accepted. Once a bound is passed, the flags stay as
// they are: later calls throw the same reason, even for a block that left_ could still cover.
void DecodeBudget::spend(std::uint64_t bytes, std::uint64_t stream) {
    if (!exceeded_) {
        // Subtracting first avoids overflow in stream + bytes, and the min keeps the difference
        // from wrapping below zero. Were the bound 100, a stream at 90 could take 10 more but not
        // 11.
        inOneStream_ = bytes > kMaxStreamBytes - std::min(stream, kMaxStreamBytes);
        exceeded_ = inOneStream_ || bytes > left_;
    }
    if (exceeded_) throw reached();
    left_ -= bytes;
}

}  // namespace morvane
