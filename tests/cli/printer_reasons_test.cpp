// A printer's state reasons in words: known keywords with any severity, the service's own
// bookkeeping left out, unknown ones kept as they are but harmless.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/printer_reasons.hpp"

namespace morvane {
namespace {

struct ReasonsCase {
    const char* reasons;
    bool pausedSaid;
    std::vector<std::string> words;
};

TEST(PrinterReasons, EachKeywordInWordsWhateverItsSeverity) {
    const ReasonsCase cases[] = {
        {"", false, {}},
        {"none", false, {}},
        {"media-jam-error", false, {"the paper is jammed"}},
        {"media-empty-warning", false, {"the paper tray is empty"}},
        {"media-low-report", false, {"the paper tray is nearly empty"}},
        {"media-empty", false, {"the paper tray is empty"}},
        {"input-manual-input-request", false, {"the printer asks for paper in its manual feed"}},
        {"door-open-error, toner-low-report",
         false,
         {"a door of the printer is open", "the toner is low"}},
        // The same words once, though the printer reports them at two severities.
        {"media-empty-warning,media-empty-error", false, {"the paper tray is empty"}},
        {"cups-waiting-for-job-completed, cups-ipp-conformance-failure-report, "
         "cups-ipp-missing-job-history, offline-report",
         false,
         {"the printer is offline"}},
        {"paused, media-needed-error", true, {"the printer needs paper"}},
        {"paused", false, {"the printer is paused"}},
        // Not a known keyword: shown as it is, with no suffix taken off, and made harmless.
        {"com.example.flux-capacitor-error", false, {"com.example.flux-capacitor-error"}},
        {"evil\x1b[2J-warning", false, {"evil?[2J-warning"}},
        // A suffix alone is no keyword.
        {"-error", false, {"-error"}},
    };
    for (const ReasonsCase& c : cases)
        EXPECT_EQ(reasonsInWords(c.reasons, c.pausedSaid), c.words) << c.reasons;
}

}  // namespace
}  // namespace morvane
