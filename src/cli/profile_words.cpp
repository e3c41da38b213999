/*
 * Builds the sentences that tell what a profile holds, and returns them as text for the caller to
 * write. Small helpers each word one answer; known() gathers them under the printer's name, and
 * saved() puts a line with the file's path before that same text. Where something is not known,
 * the text names the setup command that teaches it.
 */
#include "cli/profile_words.hpp"

#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/quoted_names.hpp"

namespace morvane::profile_words {

namespace {

std::string line(std::string_view text) { return complaintLine({}, text); }

// The name is quoted because it stands in a command the user may copy.
std::string teaching(const std::string& destination) {
    return "morvane --setup -d " + quotedName(destination);
}

std::string stackingWords(Stacking stacking) {
    return stacking == Stacking::FaceUp
               ? "it stacks face up: the last page on top, printed side up"
               : "it stacks face down: page 1 at the bottom, printed side down";
}

std::string trayWords(const PrinterProfile& profile) {
    // The leading edge is told only along with the tray face: a profile that has just the edge is
    // reported as not known.
    if (!profile.trayFace)
        return "how the fronts go back in the paper tray is not known: the test sheet of " +
               teaching(profile.destination) + " teaches it";
    std::string words = "the fronts go back in the paper tray printed side ";
    words += *profile.trayFace == TrayFace::PrintedSideUp ? "up" : "down";
    // PrintedSideDown with Bottom gives "printed side down, the bottom edge first"; without an
    // edge the sentence ends after "down".
    if (profile.leadingEdge)
        words += *profile.leadingEdge == LeadingEdge::Top ? ", the top edge first"
                                                          : ", the bottom edge first";
    return words;
}

std::string backsWords(const PrinterProfile& profile) {
    return profile.rotateBacks
               ? "the backs come out upside down: --print turns them round in the job"
               : "the backs are printed as they are, not turned";
}

}  // namespace

std::string known(const PrinterProfile& profile) {
    std::string text = quotedName(profile.destination);
    if (!profile.uuid.empty()) text += " (" + quotedName(profile.uuid) + ")";
    text += ":\n";
    // The list of temporary strings lives until the loop ends, so the reference stays valid in
    // each round.
    for (const std::string& answer :
         {stackingWords(profile.stacking), trayWords(profile), backsWords(profile)})
        text += "  " + answer + "\n";
    return text;
}

std::string nothingKnown(const std::string& destination) {
    return "nothing is known of " + quotedName(destination) + "; " + teaching(destination) +
           " teaches it\n";
}

std::string saved(const PrinterProfile& profile, const std::string& path) {
    return line("saved in " + quotedName(path) + ":") + known(profile);
}

std::string forgotten(const std::string& destination, bool wasKnown) {
    return line((wasKnown ? "forgot " : "nothing was known of ") + quotedName(destination));
}

// Has the signature statusOfPrinting takes for its noTerminal, a plain function pointer, so what
// it says can depend on the error number alone.
std::string noTerminal(int systemError) {
    return line(std::string("--setup asks on the terminal about the test sheet, and there is none "
                            "(/dev/tty: ") +
                std::strerror(systemError) +
                "); run it from a terminal, or say how the printer stacks with --face-up or "
                "--face-down");
}

}  // namespace morvane::profile_words
