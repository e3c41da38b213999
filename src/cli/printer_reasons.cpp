/*
 * Cuts a comma-separated list of state keywords into pieces, takes the blanks and the severity off
 * each and looks up what is left in one table of phrases. A keyword the table lacks is passed on
 * as the printer wrote it, severity included, through printableText. The helpers return views into
 * the caller's list, so no text is copied until a phrase is chosen. Repeats are judged by the
 * finished phrase, not by the keyword.
 */
#include "cli/printer_reasons.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "split/whole_documents.hpp"

namespace morvane {

namespace {

// Keywords without their severity; a printer adds -error, -warning or -report to most of them.
constexpr std::pair<std::string_view, std::string_view> kWords[] = {
    {"media-jam", "the paper is jammed"},
    {"media-empty", "the paper tray is empty"},
    {"media-needed", "the printer needs paper"},
    {"media-low", "the paper tray is nearly empty"},
    {"media-path-failure", "the paper path has failed"},
    {"input-manual-input-request", "the printer asks for paper in its manual feed"},
    {"input-tray-missing", "a paper tray is missing"},
    {"door-open", "a door of the printer is open"},
    {"cover-open", "a cover of the printer is open"},
    {"interlock-open", "a cover of the printer is open"},
    {"output-area-full", "the output tray is full"},
    {"output-area-almost-full", "the output tray is nearly full"},
    {"output-tray-missing", "the output tray is missing"},
    {"toner-low", "the toner is low"},
    {"toner-empty", "the toner is used up"},
    {"marker-supply-low", "the ink or toner is low"},
    {"marker-supply-empty", "the ink or toner is used up"},
    {"marker-supply-missing", "an ink or toner cartridge is missing"},
    {"marker-waste-almost-full", "the waste ink or toner box is nearly full"},
    {"marker-waste-full", "the waste ink or toner box is full"},
    {"marker-print-ribbon-almost-empty", "the ribbon is nearly used up"},
    {"marker-print-ribbon-empty", "the ribbon is used up"},
    {"developer-low", "the developer is low"},
    {"developer-empty", "the developer is used up"},
    {"opc-near-eol", "the drum is near the end of its life"},
    {"opc-life-over", "the drum is worn out"},
    {"fuser-over-temp", "the fuser is too hot"},
    {"fuser-under-temp", "the fuser is warming up"},
    {"offline", "the printer is offline"},
    {"paused", "the printer is paused"},
    {"moving-to-paused", "the printer is pausing"},
    {"shutdown", "the printer is switched off"},
    {"connecting-to-device", "connecting to the printer"},
    {"timed-out", "the printer does not answer"},
    {"stopping", "the printer is stopping"},
    {"stopped-partly", "part of the printer has stopped"},
    {"spool-area-full", "the printer's memory for jobs is full"},
    {"printer-restarted", "the printer has restarted"},
    {"printer-shutdown", "the printer is switched off"},
    {"identify-printer-requested", "the printer was asked to show itself"},
    {"hold-new-jobs", "the printer holds new jobs"},
    {"deactivated", "the printer is turned off in the print service"},
    {"interpreter-resource-unavailable", "the printer lacks something it needs for the job"},
    {"resuming", "the printer is starting again"},
    {"cleaner-life-almost-over", "the cleaning unit is nearly worn out"},
    {"cleaner-life-over", "the cleaning unit is worn out"},
    {"bander-empty", "the bander is empty"},
    {"binder-empty", "the binder is empty"},
    {"stapler-empty", "the stapler is empty"},
    {"stapler-low", "the stapler is nearly empty"},
    {"other", "the printer reports a problem"},
    {"cups-missing-filter", "the print service cannot convert the job for this printer"},
    {"cups-insecure-filter", "the print service refuses one of its filters as unsafe"},
    {"cups-remote-not-accepting", "the printer the queue sends to is not taking jobs"},
    {"com.apple.print.recoverable", "the printer had a problem and is trying again"},
};

// The print service's own bookkeeping, which tells a user nothing.
bool bookkeeping(std::string_view keyword) {
    // Takes the keyword without its severity. The prefix is cups-ipp- and not just cups-, which
    // would also drop cups-missing-filter and the other cups- entries of kWords.
    return keyword == "none" || keyword.starts_with("cups-ipp-") ||
           keyword == "cups-waiting-for-job-completed";
}

// Takes off one suffix at most: "media-jam-error" gives "media-jam", and "x-error-warning" gives
// "x-error". A keyword that is nothing but a suffix stays whole, so the result is empty only for
// an empty keyword.
std::string_view withoutSeverity(std::string_view keyword) {
    for (const std::string_view suffix : {"-error", "-warning", "-report"})
        if (keyword.size() > suffix.size() && keyword.ends_with(suffix))
            return keyword.substr(0, keyword.size() - suffix.size());
    return keyword;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone must end here, since substr throws when it starts at npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string> reasonsInWords(std::string_view reasons, bool pausedSaid) {
    std::vector<std::string> words;
    // The bound is <= because a list that is empty or ends in a comma has one more, empty piece at
    // its very end, which is skipped below. For "a,b", of size 3, at goes 0, 2, 4 and the loop
    // stops.
    for (std::size_t at = 0; at <= reasons.size();) {
        // The last piece has no comma after it. Without the min, end would be npos and end + 1
        // would wrap to 0, starting the list over for ever.
        const std::size_t end = std::min(reasons.find(',', at), reasons.size());
        const std::string_view keyword = trimmed(reasons.substr(at, end - at));
        // Moved on before the continue below, so that a skipped keyword cannot hold the loop in
        // place.
        at = end + 1;
        const std::string_view bare = withoutSeverity(keyword);
        // Compared without severity, so "paused-report" is left out too when pausedSaid, while
        // "moving-to-paused" is still told.
        if (keyword.empty() || bookkeeping(bare) || (pausedSaid && bare == "paused")) continue;
        const auto known = std::find_if(std::begin(kWords), std::end(kWords),
                                        [&](const auto& entry) { return entry.first == bare; });
        std::string said =
            known == std::end(kWords) ? printableText(keyword) : std::string(known->second);
        // "cover-open, interlock-open" are two keywords with one phrase, and it is said once.
        if (!said.empty() && std::find(words.begin(), words.end(), said) == words.end())
            words.push_back(std::move(said));
    }
    return words;
}

}  // namespace morvane
