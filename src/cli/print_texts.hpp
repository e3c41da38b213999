#pragma once
// The fixed texts of --print: the lines on standard error and the questions on the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A run in batches or sheets printed again, sheets numbered through the run from 1. Before the
// question to put the stack back: which batch it is, or which sheets go through again.
std::string batchHeading(std::uint64_t batch, std::uint64_t batches, std::uint64_t firstSheet,
                         std::uint64_t lastSheet);
std::string againHeading(std::uint64_t firstSheet, std::uint64_t lastSheet);
// A run of more sheets than the destination's tray holds, printed in one batch: --batch for next
// time.
std::string batchSuggestion(std::uint64_t sheets, int capacity);
// After the backs: whether every sheet came out right, else the first spoiled one.
std::string sheetsQuestion(std::uint64_t firstSheet, std::uint64_t lastSheet);
// After an answer that is none of them.
std::string theSheetsAnswers(std::uint64_t firstSheet, std::uint64_t lastSheet);
std::string stoppedAfterTheBacks(std::uint64_t firstSheet, std::uint64_t lastSheet);
// A run taken up, stopped at the question before the backs of sheets whose fronts were printed
// before.
std::string stoppedBeforeTheBacks(std::uint64_t firstSheet, std::uint64_t lastSheet);
// The backs sent as soon as the fronts are out, held until the stack is back.
std::string sentHeld(int job, const std::string& destination);
// A stop at the question: the held backs will never print.
std::string heldCancelled(int job);
// How to go on from a stop when the run's record is kept; `document` as the lines show it.
std::string resumeLater(const std::string& document);
// The last line of a run of several pairs of jobs or of sheets printed again: how many jobs,
// the first and last of them, and the sheets.
std::string runSummary(const PrintedHalves& halves, const std::string& destination,
                       const std::vector<int>& jobs, std::uint64_t sheets, std::uint64_t reprinted);

}  // namespace print_texts
}  // namespace morvane
