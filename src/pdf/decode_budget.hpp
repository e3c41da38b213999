#pragma once
// The decoding of the document's streams, bounded: libqpdf's own filters that can expand their
// input are replaced by ours, which count what they give, so that no compressed stream decodes
// to more than what is left of kMaxDecodedBytes for the split. LZW, which no program writes into
// object streams and which could multiply a counted output again, is not decoded at all.

#include <cstdint>

#include "pdf/pdf_limits.hpp"

namespace morvane {

LimitReached decodedTooMuch(bool inOneStream);

// What the split has decoded; one split at a time holds the module's budget.
class DecodeBudget {
public:
    DecodeBudget();
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Throws LimitReached once the split's decoded bytes, or those of the stream that has
    // `stream` bytes decoded before these, pass their bound, and at every call after.
    void spend(std::uint64_t bytes, std::uint64_t stream);
    bool exceeded() const { return exceeded_; }
    LimitReached reached() const { return decodedTooMuch(inOneStream_); }

private:
    std::uint64_t left_;
    bool exceeded_ = false;
    bool inOneStream_ = false;
};

}  // namespace morvane
