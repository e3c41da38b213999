/*
 * Makes each place in a table the current one with atPlace, builds the report of error 61 from
 * currentLocation, and compares it with the text expected for that place. The current place is
 * state kept between calls, so it has to be set before the location is read. A set of the reports
 * seen so far shows that no two rows share an address.
 */
#include "errors/statement_location.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "errors/error_report.hpp"

namespace morvane {
namespace {

struct PlaceCase {
    Place place;
    const char* shown;  // the location as the report writes it
};

// Every place that can fail, with the address its report shows; each place its own.
// clang-format off
constexpr PlaceCase kPlaces[] = {
    {Place::StartUp, "1F4A:0010"},        {Place::PrepareTitle, "1F4A:0024"},
    {Place::FirstTune, "1F4A:0031"},      {Place::DrawTitle, "1F4A:003A"},
    {Place::PlaceContinue, "1F4A:0052"},  {Place::ContinuePrompt, "1F4A:005E"},
    {Place::KeyFlush, "1F4A:006B"},       {Place::SecondTune, "1F4A:0083"},
    {Place::DrawRequest, "1F4A:00A6"},    {Place::PlaceDocument, "1F4A:00B2"},
    {Place::DocumentPrompt, "1F4A:00BE"}, {Place::PlaceOdd, "1F4A:00E9"},
    {Place::OddPrompt, "1F4A:00F5"},      {Place::PlaceEven, "1F4A:0112"},
    {Place::EvenPrompt, "1F4A:011E"},     {Place::FinishRequest, "1F4A:013B"},
    {Place::OpenDocument, "1F4A:0147"},   {Place::OpenOdd, "1F4A:0156"},
    {Place::OpenEven, "1F4A:0165"},       {Place::DrawProgress, "1F4A:0174"},
    {Place::SplitBuffers, "1F4A:0186"},   {Place::SplitRead, "1F4A:0198"},
    {Place::SplitWriteOdd, "1F4A:01AF"},  {Place::SplitWriteEven, "1F4A:01C4"},
    {Place::SplitRefresh, "1F4A:01DD"},   {Place::SplitCut, "1F4A:01F2"},
    {Place::CloseDocument, "1F4A:0207"},  {Place::CloseOdd, "1F4A:0213"},
    {Place::CloseEven, "1F4A:021F"},      {Place::DrawFarewell, "1F4A:022B"},
    {Place::EndSteps, "1F4A:0240"},
};
// clang-format on

TEST(StatementLocation, EveryPlaceReportsItsOwnAddress) {
    std::set<std::string> seen;
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.shown);
        atPlace(c.place);
        const std::string report = reportBytes(61, currentLocation());
        EXPECT_EQ(report,
                  std::string("\r\nDisk full in module MORVANE  at address ") + c.shown + "\r\n");
        // The insertion reports false for a text already in the set, which happens if two rows
        // give the same address.
        EXPECT_TRUE(seen.insert(report).second) << "another place reports the same address";
    }
    // The current place outlives the loop and would otherwise stay at EndSteps, the last row, for
    // whatever runs next in this process.
    atPlace(Place::StartUp);
}

}  // namespace
}  // namespace morvane
