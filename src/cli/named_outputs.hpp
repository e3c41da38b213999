#pragma once
// The outputs of a form-feed split: the files by the names given, opened (or made where nothing
// stands) before a byte is read, and refused when they are the document or each other.

#include <string>

#include "cli/command_outputs.hpp"

namespace morvane {

class NamedOutputs final : public SplitOutputs {
public:
    NamedOutputs(const std::string& document, const std::string& odd, const std::string& even)
        : document_(document), odd_(odd), even_(even) {}

    const std::string& name(int slot) const override;
    void prepare(OutputSlots slots) override;

private:
    const std::string& document_;
    const std::string& odd_;
    const std::string& even_;
};

}  // namespace morvane
