#pragma once
// The outputs of a split to be printed: two unnamed temporary files, one for each half, that
// the print jobs then read. They go when the command ends, however it ends.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_outputs.hpp"
#include "files/file_failure.hpp"
#include "print/text_page_layout.hpp"

namespace morvane {

class PrintOutputs final : public SplitOutputs {
public:
    PrintOutputs();  // makes both; see failure()
    ~PrintOutputs() override;
    PrintOutputs(const PrintOutputs&) = delete;
    PrintOutputs& operator=(const PrintOutputs&) = delete;

    // Why the two could not be made, naming the odd one's; nothing when both were.
    const std::optional<FileFailure>& failure() const { return failure_; }
    // The halves' descriptors, which stay open here for the jobs to read.
    int odd() const { return odd_; }
    int even() const { return even_; }
    // Once a form-feed document is split: each half made into a PDF of its pages' lines, on that
    // paper (the even half's pages turned 180° with evenUpsideDown), in a temporary file of its own
    // that then stands for the half. With firstSheet, the odd half's pages, the fronts, say their
    // sheets' numbers from it on. Why it could not be, when it could not.
    std::optional<FileFailure> makePdfs(Paper paper, bool evenUpsideDown = false,
                                        std::optional<std::uint64_t> firstSheet = std::nullopt);

    const std::string& name(int slot) const override;
    void prepare(OutputSlots slots) override;
    std::string wordsAfter(const std::string& name) const override;
    const std::string& remedyFor(const UnsplittableDocument& refused) const override;

private:
    std::string oddName_;
    std::string evenName_;
    int odd_ = -1;
    int even_ = -1;
    std::optional<FileFailure> failure_;
};

}  // namespace morvane
