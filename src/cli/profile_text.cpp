/*
 * Reads printer settings from text into profiles, and writes profiles as text in the same form.
 * The reader goes line by line: a [section] puts a new profile at the end of the list, and the key
 * = value lines after it fill that last profile. A line that cannot be used becomes a complaint
 * and reading goes on. Both directions take their keys and words from the same tables, so a word
 * changed there changes for reading and writing at once.
 */
#include "cli/profile_text.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "cli/escaped_text.hpp"
#include "cli/quoted_names.hpp"
#include "cli/word_choices.hpp"

namespace morvane {

namespace {

constexpr std::string_view kWrittenBy = "# printers known to morvane --setup; edit with care\n";
constexpr std::string_view kKeys =
    "# stacking: face-down or face-up; tray: printed-side-up or printed-side-down (how the\n"
    "# fronts go back in for the backs); leading-edge: top or bottom (which edge of the fronts\n"
    "# goes in first); rotate-backs: yes or no\n";

// With the carriage return among the blanks, a file with CRLF line ends reads like any other.
constexpr std::string_view kBlanks = " \t\r";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A setting's key, and its words.
template <typename Value>
struct Words {
    std::string_view key;
    WordChoice<Value> choice;

    std::optional<Value> valueOf(std::string_view word) const { return choice.valueOf(word); }
    std::string_view wordOf(Value value) const { return choice.wordOf(value); }
};

constexpr Words<Stacking> kStacking{"stacking", kStackingWords};
// Words and values are paired by their place in the two lists, so both must keep the same order.
constexpr Words<TrayFace> kTray{"tray",
                                {{"printed-side-up", "printed-side-down"},
                                 {TrayFace::PrintedSideUp, TrayFace::PrintedSideDown}}};
constexpr Words<LeadingEdge> kLeadingEdge{
    "leading-edge", {{"top", "bottom"}, {LeadingEdge::Top, LeadingEdge::Bottom}}};
constexpr Words<bool> kRotateBacks{"rotate-backs", kYesOrNo};
// It has no table of words, as its value is free text.
constexpr std::string_view kUuid = "uuid";

// The name between "[" and "]"; nothing when an escape is not one of ours or a "]" stands bare.

// Reads the lines one at a time into the profiles, keeping what is wrong.
class Reader {
public:
    ProfileText read(std::string_view text) {
        // Counts blank lines and comments too, so a complaint carries the number an editor shows.
        int number = 0;
        while (!text.empty()) {
            const auto end = text.find('\n');
            readLine(++number, trimmed(text.substr(0, end)));
            // A last line without a newline is still read, and a newline at the very end adds no
            // further line.
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        }
        // Empties the reader, so one Reader serves for one text.
        return std::move(read_);
    }

private:
    void complain(int line, std::string complaint) {
        read_.complaints.push_back({line, std::move(complaint)});
    }

    void readLine(int number, std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        if (line.front() == '[') return readSection(number, line);
        // The first equals sign divides the line, so a value may hold others: "uuid = a=b" gives
        // the value "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return complain(number,
                            "not a [section], a key = value or a # comment: " + quotedWord(line));
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (!known(key)) return complain(number, "unknown key " + quotedWord(key));
        if (!inSection_) return complain(number, quotedWord(key) + " is outside any [section]");
        // Must come before profiles.back() is used: in a skipped section that is the profile of an
        // earlier section, or there is none. Only unknown keys and malformed lines are still
        // complained of there.
        if (skipping_) return;
        if (std::find(given_.begin(), given_.end(), key) != given_.end())
            return complain(number, quotedWord(key) + " is given twice for " +
                                        quotedName(read_.profiles.back().destination));
        // A key counts as given only once its value was accepted. After "tray = up", which is
        // refused, "tray = printed-side-up" still sets the tray; a further tray line is then a
        // repeat, and the first accepted value stands.
        if (readValue(read_.profiles.back(), key, value))
            given_.emplace_back(key);
        else
            complain(number, "unknown " + std::string(key) + " " + quotedWord(value));
    }

    void readSection(int number, std::string_view line) {
        // The name is taken without trimming inside the brackets: "[ office ]" names a destination
        // with a blank at each end.
        const auto name = line.size() >= 2 && line.back() == ']'
                              ? unescapedText(line.substr(1, line.size() - 2), "]")
                              : std::nullopt;
        // The lines of a section that cannot be read go with it: they belong to no destination.
        inSection_ = true;
        // Each early return below leaves this set; it is cleared only when a new profile is about
        // to be added for the lines to fill.
        skipping_ = true;
        given_.clear();
        if (!name) return complain(number, "not a section's name: " + quotedWord(line));
        if (name->empty()) return complain(number, "a section without a name");
        // The first section for a name stands, and the lines of a second one do not change it.
        for (const PrinterProfile& profile : read_.profiles)
            if (profile.destination == *name)
                return complain(number, "a second section for " + quotedName(*name));
        skipping_ = false;
        PrinterProfile profile;
        profile.destination = *name;
        read_.profiles.push_back(std::move(profile));
    }

    // Has to list each key readValue handles, because readValue takes whatever it does not
    // recognise for rotate-backs.
    static bool known(std::string_view key) {
        return key == kUuid || key == kStacking.key || key == kTray.key ||
               key == kLeadingEdge.key || key == kRotateBacks.key;
    }

    static bool readValue(PrinterProfile& profile, std::string_view key, std::string_view value) {
        if (key == kUuid) {
            // An empty uuid in a profile means the printer reports none; the file says that by
            // having no uuid line.
            if (value.empty() || value.find_first_of(kBlanks) != std::string_view::npos)
                return false;
            profile.uuid = value;
            return true;
        }
        if (key == kStacking.key) return assign(profile.stacking, kStacking.valueOf(value));
        if (key == kTray.key) return assign(profile.trayFace, kTray.valueOf(value));
        if (key == kLeadingEdge.key)
            return assign(profile.leadingEdge, kLeadingEdge.valueOf(value));
        return assign(profile.rotateBacks, kRotateBacks.valueOf(value));
    }

    // Field may be the value's own type, as for stacking, or an optional of it, as for trayFace. A
    // word not recognised leaves the field as it was.
    template <typename Field, typename Value>
    static bool assign(Field& field, const std::optional<Value>& value) {
        if (!value) return false;
        field = *value;
        return true;
    }

    ProfileText read_;
    bool inSection_ = false;
    bool skipping_ = false;           // the section's lines are read for their complaints only
    std::vector<std::string> given_;  // the keys the section has given
};

std::string keyLine(std::string_view key, std::string_view value) {
    return std::string(key) + " = " + std::string(value) + "\n";
}

}  // namespace

ProfileText readProfileText(std::string_view text) { return Reader().read(text); }

// Made from the profiles alone, so comments and refused lines of a text read earlier do not carry
// over.
std::string profileText(const std::vector<PrinterProfile>& profiles) {
    std::string text(kWrittenBy);
    text += kKeys;
    for (const PrinterProfile& profile : profiles) {
        // The closing bracket is escaped, so that "a]b" is written [a\]b] and the name does not
        // end early.
        text += "\n[" + escapedText(profile.destination, "]", false) + "]\n";
        if (!profile.uuid.empty()) text += keyLine(kUuid, profile.uuid);
        text += keyLine(kStacking.key, kStacking.wordOf(profile.stacking));
        // An unknown tray face or leading edge gets no line, and so reads back as unknown;
        // stacking and rotate-backs are written for each profile.
        if (profile.trayFace) text += keyLine(kTray.key, kTray.wordOf(*profile.trayFace));
        if (profile.leadingEdge)
            text += keyLine(kLeadingEdge.key, kLeadingEdge.wordOf(*profile.leadingEdge));
        text += keyLine(kRotateBacks.key, kRotateBacks.wordOf(profile.rotateBacks));
    }
    return text;
}

}  // namespace morvane
