#pragma once
// The command line's fixed texts: its help, its usage line and its version.

#include <string_view>

namespace morvane::command_texts {

inline constexpr std::string_view kProgram = "morvane";

inline constexpr std::string_view kUsage =
    "Usage: morvane [OPTION]... DOCUMENT ODD EVEN\n"
    "Try 'morvane --help' for more information.\n";

inline constexpr std::string_view kHelp =
    "Usage: morvane [OPTION]... DOCUMENT ODD EVEN\n"
    "Split the printer-ready DOCUMENT into ODD (pages 1, 3, 5, ...) and EVEN (pages\n"
    "2, 4, 6, ...), for printing on both sides of the paper with a one-sided\n"
    "printer: print ODD, put the printed stack back into the paper tray turned\n"
    "over, print EVEN. Without arguments, morvane starts its full-screen program.\n"
    "\n"
    "  -q, --quiet          write nothing to standard error but errors: no\n"
    "                         summary, no warning, no progress line\n"
    "      --reverse-even   write the even pages from the last to the first\n"
    "      --pad            when the page count is odd, end the even pages with an\n"
    "                         empty page (a lone form feed), so that every sheet\n"
    "                         goes through the printer again; with --reverse-even\n"
    "                         the empty page comes first\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "      --               end of the options: what follows are names\n"
    "\n"
    "Which printer needs which:\n"
    "  face down (printed side down, page 1 at the bottom of the stack, as most\n"
    "    laser printers stack): no option; --pad feeds the last sheet through too\n"
    "  face up (printed side up, the last page on top, as printers with a rear or\n"
    "    straight-through tray stack): --reverse-even --pad\n"
    "\n"
    "A page is everything up to and including a form feed (byte 12), and the\n"
    "bytes after the last form feed if there are any. Pages are copied byte for\n"
    "byte; with --reverse-even a last page without a form feed gets one when other\n"
    "pages follow it. A document without any form feed (PostScript) is a single\n"
    "page. A PDF has no form feeds between its pages, but its compressed streams\n"
    "hold stray bytes 12: it is cut at each of them like any other document, into\n"
    "two broken files, so split a PDF with a PDF tool such as qpdf.\n"
    "\n"
    "DOCUMENT '-' is standard input, read as it comes. With --reverse-even it is\n"
    "first copied to a temporary file in $TMPDIR (/tmp when unset), which is\n"
    "removed however morvane ends.\n"
    "\n"
    "Names are paths used exactly as given: nothing is upper-cased, and PRN, CON,\n"
    "LPT1: or COM1: are ordinary file names, not devices as in the full-screen\n"
    "program. ODD and EVEN are created when missing, written from their start and\n"
    "cut after their last page; they must be files that can be written at any\n"
    "place, not pipes or terminals. After an error or a signal, each holds exactly\n"
    "the pages and bytes written up to it.\n"
    "\n"
    "On standard error: a summary line at the end, a warning when the document\n"
    "holds no form feed, and the progress while a long split runs on a terminal.\n"
    "\n"
    "Exit status: 0 when the split is complete, 1 after an error, 2 for a wrong\n"
    "command line, 128+N when ended by signal N.\n";

// As GNU programs give theirs: "morvane 1.1.0", then the copyright line and the licence.
std::string_view version();

}  // namespace morvane::command_texts
