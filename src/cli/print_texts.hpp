#pragma once
// The fixed texts of --print: the lines on standard error and the questions on the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_request.hpp"
#include "cli/stacking_choice.hpp"
#include "print/print_service.hpp"

namespace morvane {

struct PrintedHalves;
class SheetPlan;

namespace print_texts {

inline constexpr std::string_view kOddPages = "odd pages";
inline constexpr std::string_view kEvenPages = "even pages";

std::string sent(int job, const std::string& destination, std::string_view half);
// A waiting job's state as it changes, with the destination's reasons in words and its own
// message.
std::string waiting(int job, std::string_view half, const JobStatus& status,
                    const DestinationState& printer);
std::string stillWaiting(int job);
std::string jobEnded(int job, const std::string& destination, const JobStatus& status);
std::string cancelQuestion(int job);
std::string cancelled(int job);
// A no to the cancel question: the wait goes on.
std::string keepingJob(int job);
// Cancelling came too late: the job had already reached the printer whole.
std::string printedBeforeCancel(int job, std::string_view half);
std::string stoppedAtThePrompt(int job);
// How to put the printed fronts back for the backs, and what becomes of a sheet left over;
// justPrinted: they are still coming out of the printer.
std::string putTheStackBack(const SheetPlan& plan, bool justPrinted);
// The question between the halves; without a job, as a plan shows it before anything is sent.
std::string turnTheStack(std::optional<int> job, const SheetPlan& plan);
// Before the stack is put back, when the backs must come out turned 180° and the job cannot turn
// them (a form-feed document's bytes): the stack goes in by the other edge.
std::string feedTheOtherEdge();
// After an answer that is neither: what the answers to the question are.
std::string theAnswers();
// Before the even pages alone: the stack of fronts printed before, and how it goes back.
std::string beforeTheBacks(const SheetPlan& plan);
// The last line, naming the jobs that were sent.
std::string summary(const PrintedHalves& halves, const SheetPlan& plan,
                    const std::string& destination, std::optional<int> oddJob,
                    std::optional<int> evenJob);
// A document without a page: a summary for a form-feed one, an error line for the others.
std::string noPages(const PrintedHalves& halves);
// Empty when the destination takes jobs.
std::string refusal(const std::string& destination, const DestinationState& state);
std::string failure(const PrintFailure& failure);
// The even job refused once the odd pages are out: that the backs are not printed and why, from
// the destination's state asked after the refusal, else from the service's words.
std::string backsRefused(const std::string& destination, const DestinationState& state,
                         const PrintFailure& failure);
// How to print only the backs later, for wherever the printing stops between the halves;
// `document` as the lines show it.
std::string backsLater(const std::string& destination, Stacking stacking,
                       const std::string& document);
std::string noTerminal(int systemError);
// For the put-back question of a run with more sheets than the destination's tray holds: the
// --batch that fits, as a paragraph of its own.
std::string batchSuggestion(std::uint64_t sheets, int capacity);

// The same instructions and question with what is known of this printer: which way up and which
// edge first its stack goes back, from its profile; where its stacking came from, when the
// printer said it.
std::string putTheStackBack(const SheetPlan& plan, bool justPrinted, const StackWords& words);
std::string turnTheStack(std::optional<int> job, const SheetPlan& plan, const StackWords& words);
std::string beforeTheBacks(const SheetPlan& plan, const StackWords& words);
// Said once for a destination of which nothing is known, before its first question.
std::string teachIt(const std::string& destination);
// For the dry run: the stacking and where it came from, and whether the backs are turned.
std::string stackingShown(const StackingChoice& choice, const std::string& destination);

}  // namespace print_texts
}  // namespace morvane
