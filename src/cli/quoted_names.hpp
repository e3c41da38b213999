#pragma once
// Names as the command line shows them, in the shell's own quoting, as coreutils shows them: a
// name that holds only letters, digits and a few harmless marks stands as it is; any other is put
// in single quotes, with control bytes, bytes that are not UTF-8 and the quote itself written as
// the shell writes them ($'\033', \'). Nothing a name holds can reach the terminal as a control
// sequence, and the quoted form pasted into a shell names the same file.

#include <string>
#include <string_view>

namespace morvane {

// A file name in a message: as it is when nothing in it needs quoting; '' when empty.
std::string quotedName(std::string_view name);

// A word of a usage complaint (an option, a surplus name): always between quotes.
std::string quotedWord(std::string_view word);

}  // namespace morvane
