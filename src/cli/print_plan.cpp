#include "cli/print_plan.hpp"

#include "cli/command_messages.hpp"
#include "cli/print_flow.hpp"
#include "cli/print_texts.hpp"
#include "cli/quoted_names.hpp"
#include "cli/sheet_plan.hpp"
#include "split/document_formats.hpp"

namespace morvane {

namespace {

std::string pageShown(std::uint64_t page) {
    return page == kEmptyPage ? "an empty page" : "page " + std::to_string(page);
}

std::string sheetLine(const SheetPlan& plan, std::uint64_t index) {
    const Sheet sheet = plan.sheet(index);
    std::string text = "  sheet " + std::to_string(index + 1) + ": front " +
                       pageShown(sheet.front) + ", back " +
                       (sheet.back ? pageShown(*sheet.back) : "not printed");
    if (plan.leftoverPage() == sheet.front)
        text += plan.padded() ? std::string(" (left over: it goes through ") +
                                    (plan.leftoverFirst() ? "first" : "last") + ")"
                              : " (left over: taken out before the backs)";
    return text + "\n";
}

std::string jobLine(const std::string& title, std::uint64_t count, bool padded,
                    const auto& pageAt) {
    std::string text = "  " + quotedName(title) + ": " + pageCount(count - (padded ? 1 : 0)) +
                       (padded ? " and an empty one" : "") + ":";
    for (std::uint64_t at = 0; at < count; ++at) {
        const std::uint64_t page = pageAt(at);
        text += " " + (page == kEmptyPage ? std::string("empty") : std::to_string(page));
    }
    return text + "\n";
}

}  // namespace

std::string planShown(const PrintedHalves& halves, const SheetPlan& plan,
                      const std::string& destination, std::optional<PrintHalf> only,
                      const JobTicket& ticket, const StackingChoice& stacking) {
    std::string text = halves.document + ": ";
    if (const std::string_view shown = formatShown(halves.format); !shown.empty())
        text.append(shown) += ", ";
    text += pageCount(halves.pages) + " on " + std::to_string(plan.sheets()) +
            (plan.sheets() == 1 ? " sheet" : " sheets") + " for " + quotedName(destination) +
            "; a dry run, nothing is sent\n";
    text += print_texts::stackingShown(stacking, destination);
    text += "Sheets, in the order the odd pages print them:\n";
    for (std::uint64_t at = 0; at < plan.sheets(); ++at) text += sheetLine(plan, at);
    const bool fronts = only != PrintHalf::Even;
    const bool backs = only != PrintHalf::Odd && plan.evenJobPages() > 0;
    text += "Jobs:\n";
    if (fronts)
        text += jobLine(halves.title + " (" + std::string(print_texts::kOddPages) + ")",
                        plan.oddJobPages(), false,
                        [&](std::uint64_t at) { return plan.oddJobPage(at); });
    if (backs)
        text += jobLine(halves.title + " (" + std::string(print_texts::kEvenPages) + ")",
                        plan.evenJobPages(), plan.padded(),
                        [&](std::uint64_t at) { return plan.evenJobPage(at); });
    if (backs && halves.evenTurned)
        text += "  its pages turned upside down, so that the backs come out the right way up\n";
    if (plan.evenJobPages() == 0)
        text += "  none for the backs: no even pages\n";
    else if (!backs)
        text += "  none for the backs: the odd pages alone\n";
    if (fronts || backs) {
        text += std::string(fronts && backs ? "  each" : "  sent") + " as " +
                quotedName(ticket.type) + " with";
        for (const std::string& attribute : ticket.attributes) text += " " + quotedName(attribute);
        if (ticket.attributes.empty()) text += " no attributes";
        text += "\n";
    }
    const std::string byHand =
        halves.backsTurnedByHand ? print_texts::feedTheOtherEdge() : std::string();
    if (fronts && backs)
        text += "Asked between them:" + byHand +
                print_texts::turnTheStack(std::nullopt, plan, stacking.words) + "\n";
    else if (backs)
        text += "Told before the even pages:" + byHand +
                print_texts::beforeTheBacks(plan, stacking.words);
    return text;
}

}  // namespace morvane
