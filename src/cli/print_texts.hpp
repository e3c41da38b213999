#pragma once
// The fixed texts of --print: the lines on standard error and the questions on the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_request.hpp"
#include "print/print_service.hpp"

namespace morvane {

struct PrintedHalves;

namespace print_texts {

inline constexpr std::string_view kOddPages = "odd pages";
inline constexpr std::string_view kEvenPages = "even pages";

std::string sent(int job, const std::string& destination, std::string_view half);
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
std::string turnTheStack(int job, std::uint64_t oddPages, std::uint64_t evenPages,
                         Stacking stacking);
std::string summary(const PrintedHalves& halves, const std::string& destination, int oddJob,
                    std::optional<int> evenJob);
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

}  // namespace print_texts
}  // namespace morvane
