#include "cli/sheet_answers.hpp"

#include "cli/quoted_names.hpp"

namespace morvane {

namespace {

TrayFace otherFace(TrayFace face) {
    return face == TrayFace::PrintedSideUp ? TrayFace::PrintedSideDown : TrayFace::PrintedSideUp;
}

LeadingEdge otherEdge(LeadingEdge edge) {
    return edge == LeadingEdge::Top ? LeadingEdge::Bottom : LeadingEdge::Top;
}

}  // namespace

// Which side of a sheet in the tray the printer prints, and whether the top of what it prints is
// at the edge that goes in first, are the printer's; how the sheet lay in the tray was the user's.
// The two combine apart: turning the sheet over (about either edge, the tray's guides allow
// only those) puts the other side under the print, and turning it round end for end puts the
// other edge first without changing the side. So a 2 on the same side as the 1 means the other
// way up, and arrows to opposite edges mean the other edge first; each answer right as it was
// keeps what the user did.
//
// Arrows to opposite edges are mended by the edge that goes in first, never by turning the backs'
// pages in the job: any tray takes a stack either end first, the instruction then holds for every
// document the printer is sent (a form-feed document's pages cannot be turned), and the job goes
// as the document made it. Turning the backs is for those who would rather keep their habit:
// --rotate-backs says so.
PrinterProfile profileFrom(const SheetAnswers& answers, const std::string& destination) {
    PrinterProfile profile;
    profile.destination = destination;
    profile.stacking = answers.cameOut;
    profile.trayFace = answers.twoOnTheBack ? answers.putBack : otherFace(answers.putBack);
    profile.leadingEdge = answers.arrowsAgree ? answers.firstIn : otherEdge(answers.firstIn);
    profile.rotateBacks = false;
    return profile;
}

std::string profileWords(const PrinterProfile& profile) {
    std::string words = quotedName(profile.destination) + " stacks " +
                        (profile.stacking == Stacking::FaceUp ? "face up" : "face down");
    if (profile.trayFace || profile.leadingEdge) {
        words += "; for the backs put the stack back";
        if (profile.trayFace)
            words += profile.trayFace == TrayFace::PrintedSideUp ? " printed side up"
                                                                 : " printed side down";
        if (profile.trayFace && profile.leadingEdge) words += ",";
        if (profile.leadingEdge)
            words += profile.leadingEdge == LeadingEdge::Top ? " the top edge going in first"
                                                             : " the bottom edge going in first";
    }
    if (profile.rotateBacks) words += "; the backs are turned 180° in the job";
    return words;
}

}  // namespace morvane
