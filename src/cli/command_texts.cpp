/*
 * Builds the text the program shows for its help and version requests, and the list of format
 * names that can stand in a sentence. The help is three constant pieces with two generated
 * stretches between them, both drawn from formatRows(), so a format added to that table appears in
 * the help without an edit here. The option descriptions are plain text that nothing ties to the
 * command line's reader, so a changed option has to be changed here by hand as well. help()
 * assembles its text once and keeps it; version() hands out a literal. Callers of both get views
 * and own nothing.
 */
#include "cli/command_texts.hpp"

#include "split/document_formats.hpp"

namespace morvane::command_texts {

namespace {

// The help is these, with the formats' words from their rows in between.
constexpr std::string_view kHelpStart =
    "Usage: morvane [OPTION]... DOCUMENT ODD EVEN\n"
    "  or:  morvane --print [-d DESTINATION] [OPTION]... DOCUMENT\n"
    "  or:  morvane --print --resume [--list] [DOCUMENT]\n"
    "  or:  morvane --setup [-d DESTINATION] [--face-up|--face-down] [--rotate-backs]\n"
    "  or:  morvane --setup --show|--forget [-d DESTINATION]\n"
    "Split DOCUMENT into ODD (pages 1, 3, 5, ...) and EVEN (pages 2, 4, 6, ...),\n"
    "for printing on both sides of the paper with a one-sided printer: print ODD,\n"
    "put the printed stack back into the paper tray turned over, print EVEN.\n"
    "With --print, print both halves in one go through CUPS, asking in between.\n"
    "With --setup, learn from a test sheet how a printer stacks and feeds, and\n"
    "remember it for --print.\n"
    "Without arguments, morvane starts its full-screen program.\n"
    "\n"
    "  -q, --quiet          write nothing to standard error but errors: no\n"
    "                         summary, no warning, no progress line\n"
    "      --reverse-even   write the even pages from the last to the first\n"
    "      --pad            when the page count is odd, end the even pages with an\n"
    "                         empty page, so that every sheet goes through the\n"
    "                         printer again; with --reverse-even the empty page\n"
    "                         comes first\n"
    "      --pages=RANGES   take only these pages, as lp -P writes them (1-4,7,9-),\n"
    "                         in order and each once; odd and even are counted\n"
    "                         among them, the first taken being a front\n"
    "  -n, --copies=N       make N copies, one after the other, each beginning on\n"
    "                         a sheet of its own\n"
    "      --number-sheets  put each sheet's number, small, in a margin of its\n"
    "                         front (PDF and PostScript, and form-feed documents\n"
    "                         that --print makes into a PDF)\n";

// Follows straight after the generated --format line, so its first entry must start at the line's
// beginning with its own indent. Descriptions begin after 23 characters and their continuation
// lines after 25; the generated line keeps the same columns. The closing empty line sets the
// "Formats:" heading apart. --reverse-even --pad is the advice for a split printed by hand; under
// --print the same order of even pages is asked for with --face-up, since --reverse-even is
// refused there.
constexpr std::string_view kHelpOptions =
    "      --print          print the odd pages, wait until the printer has them,\n"
    "                         ask on the terminal to put the stack back, then\n"
    "                         print the even pages\n"
    "  -d DESTINATION       the printer or class for --print or --setup, as lp -d\n"
    "                         takes it; without it $LPDEST, $PRINTER, then the\n"
    "                         default\n"
    "      --face-down      (--print, --setup) the printer stacks face down, page 1\n"
    "                         at the bottom: the even pages as they are (the\n"
    "                         default)\n"
    "      --face-up        (--print, --setup) the printer stacks face up, the last\n"
    "                         page on top: the even pages last to first, padded\n"
    "      --rotate-backs   (--print, --setup) the backs come out upside down: turn\n"
    "                         the even pages round (180 degrees) in the job\n"
    "      --binding=EDGE   (--print) the edge the finished pages are bound along:\n"
    "                         long or short\n"
    "      --only=HALF      (--print) print only the odd or the even pages, as in\n"
    "                         a whole run, without the question\n"
    "      --dry-run        (--print) check the destination and show the plan:\n"
    "                         each sheet's pages, the jobs, the question; send\n"
    "                         nothing\n"
    "      --raw            (--print) send a form-feed document's bytes as they are,\n"
    "                         not made into a PDF for a queue with a driver\n"
    "      --batch=SHEETS   (--print) print at most SHEETS sheets at a time: their\n"
    "                         fronts, the question, their backs, so that a misfeed\n"
    "                         spoils one batch at most\n"
    "  -o NAME=VALUE        (--print) a job option for both halves, as lp -o takes\n"
    "                         it: media=A5, print-quality=5, ...; the ones that\n"
    "                         would part backs from fronts are refused\n"
    "      --resume         (--print) go on with a run that was stopped, at the\n"
    "                         first sheet not yet done; with --list, show them\n"
    "      --list           (--resume) show the runs that can be taken up\n"
    "      --setup          print a test sheet in two passes to the printer, ask\n"
    "                         about it on the terminal and remember the answers;\n"
    "                         with --face-up, --face-down or --rotate-backs,\n"
    "                         remember those, printing nothing\n"
    "      --show           (--setup) show what is known of the printer\n"
    "      --forget         (--setup) forget what is known of the printer\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "      --               end of the options: what follows are names\n"
    "\n"
    "Which printer needs which:\n"
    "  face down (printed side down, page 1 at the bottom of the stack, as most\n"
    "    laser printers stack): no option; --pad feeds the last sheet through too\n"
    "  face up (printed side up, the last page on top, as printers with a rear or\n"
    "    straight-through tray stack): --reverse-even --pad\n"
    "\n";

// Opens with an empty line because the formats' own help comes right before it. Much of this is a
// promise about behaviour kept elsewhere: the temporary copy is CommandSplit::run's copyAside(),
// the two ways of writing ODD and EVEN come from splitFromCommandLine choosing NamedOutputs for
// form feeds and ReplacementOutputs for whole documents, and statuses 0, 1 and 128+N are those of
// runCommandSplit. A change to one of these needs its paragraph here changed too.
constexpr std::string_view kHelpEnd =
    "\n"
    "DOCUMENT '-' is standard input, read as it comes. With --reverse-even, and\n"
    "for PDF and PostScript, it is first copied to a temporary file in $TMPDIR\n"
    "(/tmp when unset), which is removed however morvane ends.\n"
    "\n"
    "Names are paths used exactly as given: nothing is upper-cased, and PRN, CON,\n"
    "LPT1: or COM1: are ordinary file names, not devices as in the full-screen\n"
    "program. ODD and EVEN are created when missing. A form-feed document's ODD\n"
    "and EVEN are written from their start and cut after their last page; they\n"
    "must be files that can be written at any place, not pipes or terminals, and\n"
    "after an error or a signal each holds exactly the pages and bytes written up\n"
    "to it. A PDF or PostScript document's ODD and EVEN are written whole under a\n"
    "temporary name beside each and renamed into place: after an error or a\n"
    "signal they are as they were before morvane began.\n"
    "\n"
    "--print sends a form-feed document as raw data and a PDF or PostScript one\n"
    "for CUPS's filters to lay out, each half as a job of its own titled\n"
    "\"DOCUMENT (odd pages)\" and \"DOCUMENT (even pages)\". It shows each job's\n"
    "state while it waits and never cancels one on a timer; Ctrl-C while the odd\n"
    "pages wait asks whether to cancel them. The question between the halves is\n"
    "asked on the terminal (/dev/tty), so --print needs one. Enter goes on, q\n"
    "stops (status 1), Ctrl-C stops (status 130); neither sends the even pages.\n"
    "The stacking orders the even pages: --reverse-even is refused with --print.\n"
    "After the backs it asks whether every sheet came out right: Enter if so, or\n"
    "the number of the first spoiled sheet, whose fronts and backs to the end of\n"
    "the batch are printed again (--number-sheets numbers them; --dry-run lists\n"
    "them). While a run goes on, what it has done is kept in\n"
    "$XDG_STATE_HOME/morvane/ (~/.local/state/morvane/), so that --resume can\n"
    "finish it after q, a closed terminal or a crash; it is removed at the end.\n"
    "\n"
    "--setup keeps what it learns in $XDG_CONFIG_HOME/morvane/printers.conf\n"
    "(~/.config/morvane/printers.conf without it), a text file with a section for\n"
    "each printer that may be edited by hand; a damaged line in it is told, with\n"
    "its number, and left out. The file is written whole or not at all.\n"
    "\n"
    "On standard error: a summary line at the end, a warning when a form-feed\n"
    "document holds no form feed, a damaged PDF had to be repaired or --pages\n"
    "went past the last page, and the progress while a long split runs on a\n"
    "terminal.\n"
    "\n"
    "Exit status: 0 when the split is complete, 1 after an error, 2 for a wrong\n"
    "command line, 128+N when ended by signal N.\n";

// Appends the pieces in the order they are read, adding no separators of its own beyond the
// --format line and the heading, so every piece must bring its own line ends.
std::string helpText() {
    std::string text(kHelpStart);
    // Adjacent literals are joined before + is applied, so the first + has a std::string on its
    // right, which it needs. The names follow on the continuation line after "bytes), " and
    // nothing wraps them: a longer list of formats makes a longer line.
    text +=
        "      --format=FORMAT  what DOCUMENT is: auto (the default: told by its first\n"
        "                         bytes), " +
        formatNames() + "\n";
    text += kHelpOptions;
    // The formats told by a mark first, then the one that takes everything else.
    text += "Formats:\n";
    // Two passes over the same table, each row added in exactly one of them. With marked true, a
    // row that has a mark gives false != true and is added, while one with an empty mark gives
    // true != true and waits for the second pass. Within a pass the table's order is kept.
    // row.help goes in untouched, so it must carry its own indent and final newline.
    for (const bool marked : {true, false})
        for (const FormatRow& row : formatRows())
            if (row.mark.empty() != marked) text += row.help;
    // += yields a reference, so the result is copied out rather than moved; help() makes that
    // happen only once.
    return text += kHelpEnd;
}

}  // namespace

// The view points into the static string, so it stays good after the return and until the
// program's statics are destroyed. Returning a view of a local string would leave it dangling.
std::string_view help() {
    // Built on the first call, and by one thread only if several arrive together. If building
    // throws, for want of memory say, the string counts as not built and the next call tries
    // again.
    static const std::string text = helpText();
    return text;
}

// Joins the names in the table's order, not with the marked formats first as the help's list has
// them. An empty table gives an empty string and a single row its bare name.
std::string formatNames() {
    std::string names;
    const std::span<const FormatRow> rows = formatRows();
    for (std::size_t at = 0; at < rows.size(); ++at) {
        // The separator goes before a name, so none trails at the end. With three rows, at 1 gives
        // 2 == 3, false, hence ", "; at 2 gives 3 == 3, hence " or ": the result reads "A, B or
        // C". With two rows it is "A or B".
        if (at > 0) names += at + 1 == rows.size() ? " or " : ", ";
        names += rows[at].name;
    }
    return names;
}

// MORVANE_VERSION comes from the version in CMakeLists.txt's project().
std::string_view version() {
    // MORVANE_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time; a bare number would not compile. The joined literal lasts as long as the program, so
    // the view needs no owner.
    return "morvane " MORVANE_VERSION
           "\n"
           "Copyright (C) 2026 The MORVANE developers.\n"
           "License MIT: <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace morvane::command_texts
