#include "cli/run_record.hpp"

#include "cli/run_records.hpp"

namespace morvane {

namespace {

// Nothing to keep, and nothing to say of it: standard input cannot be read again.
class NoRecord final : public RunRecord {
public:
    bool kept() const override { return false; }
    void progressed(const RunProgress&) override {}
    void finished() override {}
};

}  // namespace

std::unique_ptr<RunRecord> keepRun(const SplitRequest& request, const std::string& destination,
                                   const std::function<void(std::string_view)>& say) {
    // A plan sends nothing, and a half alone is one job with no question to take up again.
    if (request.document == kStandardInputName || request.dryRun || request.only)
        return std::make_unique<NoRecord>();
    const std::string document = absolutePathOf(request.document);
    // A document that cannot be stat'ed cannot be split either, which says why.
    const auto identity = identityOf(document);
    if (!identity) return std::make_unique<NoRecord>();
    auto record =
        std::make_unique<StoredRun>(RunRecords(RunRecords::defaultDirectory()),
                                    runStateOf(request, document, *identity, destination), say);
    // Kept from the start: a run stopped before its first step is taken up from there.
    record->keep();
    return record;
}

}  // namespace morvane
