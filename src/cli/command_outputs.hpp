#pragma once
// Where a command-line split writes its two outputs: files by the names given, files that
// replace them once whole, or unnamed temporaries to be printed. The split step opens them in
// two steps around the copy of a document that can be read only once, and puts them in place
// once both are written and closed; it does not know which kind it has.

#include <string>

#include "split/whole_documents.hpp"

namespace morvane {

class CommandSlots;

// The slots the outputs are opened on: slot 2 of `files`, slot 3 of `even`, which is `files`
// itself unless the even pages are written backwards in a pass of their own.
struct OutputSlots {
    CommandSlots& files;
    CommandSlots& even;
};

class SplitOutputs {
public:
    virtual ~SplitOutputs() = default;

    // The name a slot's output is given in the lines and the failures.
    virtual const std::string& name(int slot) const = 0;
    // Before the document is copied aside: the refusals, and the outputs opened by then.
    virtual void prepare(OutputSlots slots) = 0;
    // After the copy: the outputs opened last.
    virtual void open(OutputSlots) {}
    // Once both outputs are written and closed.
    virtual void putInPlace() {}
    // Words of the command's own that the lines show after a name of theirs; empty for none.
    virtual std::string wordsAfter(const std::string&) const { return {}; }
    // What the line of a document that cannot be split advises.
    virtual const std::string& remedyFor(const UnsplittableDocument& refused) const {
        return refused.remedy;
    }
};

}  // namespace morvane
