#pragma once
// The document of a command-line split, on slot 1: opened, its format told by its first bytes,
// and copied aside when it can be read only once but must be read at any place.

#include <cstdint>
#include <optional>
#include <string>

#include "split/document_formats.hpp"

namespace morvane {

class CommandReport;
class CommandSlots;

class CommandDocument {
public:
    // Opens the document; standard input, a pipe or a terminal is read as it comes.
    CommandDocument(CommandSlots& files, const std::string& name, CommandReport& report);

    // The format that the document's first bytes tell; they are read again by the split.
    DocumentFormat format();
    // Standard input, a pipe or a terminal: read only once, in order.
    bool readsInOrder() const { return readsInOrder_; }
    // Puts the copy in the document's place on slot 1; the progress line follows the copying.
    void copyAside();
    // The bytes the split has to go through, when they are known.
    std::optional<std::uint64_t> total() const { return total_; }

private:
    CommandSlots& files_;
    const std::string& name_;
    CommandReport& report_;
    bool readsInOrder_ = false;
    std::optional<std::uint64_t> total_;
};

}  // namespace morvane
