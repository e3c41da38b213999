#pragma once
// The fixed texts of a run's record and of --resume: the lines on standard error, and the list
// of --resume --list on standard output.

#include <string>
#include <string_view>

#include <vector>

#include "cli/run_records.hpp"

namespace morvane::resume_texts {

// Neither XDG_STATE_HOME nor HOME says where a run could be kept.
std::string nowhereToKeep();
// After the line that says why the record could not be written.
std::string notKept();
// Why a record's file could not be read, as its damage.
std::string unreadable(int systemError);
std::string tooLarge();

std::string noneKept();
std::string noneKeptOf(const std::string& document);
// Before the list, when there is more than one run and none is named.
std::string nameTheDocument();
std::string changedSinceStopped(const std::string& document);
std::string damaged(const std::string& path, const RunStateComplaint& damage);

// A line of the list: "'report.pdf' to office: sheets 1-6 done, fronts of 7-9 printed".
std::string listed(const RunState& state);
std::string listedDamaged(const std::string& path, const RunStateComplaint& damage);
// Every run, a line each, the damaged ones as such.
std::string list(const std::vector<KeptRun>& runs);
// How far the run got, in the words of the list.
std::string howFar(const RunProgress& progress);

}  // namespace morvane::resume_texts
