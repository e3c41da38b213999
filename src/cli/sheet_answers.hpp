#pragma once
// What the test sheet's answers say about a printer. The user put the sheet of pass 1 back in the
// paper tray one way up, one edge first; where pass 2 landed says whether that way is the one for
// the backs. No I/O.

#include <string>

#include "cli/printer_profile.hpp"

namespace morvane {

struct SheetAnswers {
    TrayFace putBack = TrayFace::PrintedSideUp;  // how the sheet lay in the tray for pass 2
    LeadingEdge firstIn = LeadingEdge::Top;      // Top: the edge pass 1's arrow points to
    bool twoOnTheBack = true;                    // else on the same side as the 1
    bool arrowsAgree = true;                     // both arrows point to the same edge
    Stacking cameOut = Stacking::FaceDown;       // how pass 1 lay in the output tray
};

// The profile the answers teach, for the destination named (its uuid is left empty).
PrinterProfile profileFrom(const SheetAnswers& answers, const std::string& destination);

// What a profile says, in words: "'office' stacks face down; for the backs put the stack back
// printed side up, the top edge going in first".
std::string profileWords(const PrinterProfile& profile);

}  // namespace morvane
