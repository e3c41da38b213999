#pragma once
// What printers.conf says, read and written as text, with no file behind it: a comment line that
// says what wrote it, then one section per destination,
//
//   [office]
//   uuid = urn:uuid:...
//   stacking = face-up
//   tray = printed-side-up
//   leading-edge = top
//   rotate-backs = no
//
// with comments (#) and blank lines anywhere. A section's name is the destination's, any bytes
// but a backslash, "]" and control bytes standing as they are; those are written \\, \] and
// \xHH, so that every name a queue may have comes back the same.

#include <string>
#include <string_view>
#include <vector>

#include "cli/printer_profile.hpp"

namespace morvane {

// A line that could not be read: its number from 1, and what is wrong with it, names quoted.
struct ProfileComplaint {
    int line = 0;
    std::string complaint;
    friend bool operator==(const ProfileComplaint&, const ProfileComplaint&) = default;
};

struct ProfileText {
    std::vector<PrinterProfile> profiles;
    std::vector<ProfileComplaint> complaints;  // each of those lines is otherwise ignored
};

ProfileText readProfileText(std::string_view text);
std::string profileText(const std::vector<PrinterProfile>& profiles);

}  // namespace morvane
