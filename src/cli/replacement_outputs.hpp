#pragma once
// The outputs of a PDF or PostScript split: each written whole under a temporary name beside
// its own and put in its place only when both are done, so that a failure part way leaves the
// old files as they were. A device (/dev/null) is written as it stands.

#include <optional>
#include <string>

#include "cli/command_outputs.hpp"
#include "files/replacement_file.hpp"

namespace morvane {

class ReplacementOutputs final : public SplitOutputs {
public:
    ReplacementOutputs(const std::string& document, const std::string& odd, const std::string& even)
        : document_(document), odd_(odd), even_(even) {}

    const std::string& name(int slot) const override;
    void prepare(OutputSlots slots) override;
    void open(OutputSlots slots) override;
    void putInPlace() override;

private:
    const std::string& document_;
    const std::string& odd_;
    const std::string& even_;
    std::optional<ReplacementFile> replacements_[2];  // the odd file's, the even file's
};

}  // namespace morvane
