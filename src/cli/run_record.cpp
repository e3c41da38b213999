#include "cli/run_record.hpp"

namespace morvane {

namespace {

// Not yet kept anywhere.
class NoRecord final : public RunRecord {
public:
    bool kept() const override { return false; }
    void progressed(const RunProgress&) override {}
    void finished() override {}
};

}  // namespace

std::unique_ptr<RunRecord> keepRun(const SplitRequest&, const std::string&,
                                   const std::function<void(std::string_view)>&) {
    return std::make_unique<NoRecord>();
}

}  // namespace morvane
