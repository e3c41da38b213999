/*
 * Decides whether a name means a device and which error opening it ends in. The order matters:
 * deviceNameOf matches the first five bytes against a table, and deviceOpenError relies on that
 * prefix when it cuts off the settings behind the colon. Serial settings are upper-cased once and
 * then checked field by field against fixed lists, so letter case does not matter. The port itself
 * is only looked up, through the SystemCalls passed in.
 */
#include "files/device_names.hpp"

#include <sys/stat.h>

#include <array>
#include <string>

#include "errors/error_numbers.hpp"
#include "files/file_errors.hpp"

namespace morvane {

namespace {

struct KnownDevice {
    std::string_view letters;
    DeviceName device;
};

// clang-format off
constexpr std::array<KnownDevice, 9> kDevices{{
    {"KYBD", DeviceName::Keyboard},
    {"SCRN", DeviceName::Screen},
    {"CONS", DeviceName::Console},
    {"LPT1", DeviceName::Printer},
    {"LPT2", DeviceName::Printer},
    {"LPT3", DeviceName::Printer},
    {"COM1", DeviceName::Serial1},
    {"COM2", DeviceName::Serial2},
    {"PIPE", DeviceName::Pipe},
}};
// clang-format on

char upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string upperCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

bool allDigits(std::string_view text) noexcept {
    // Without this an empty text would pass, as the loop would find no wrong character.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool speedValid(std::string_view field) noexcept {
    constexpr std::string_view kSpeeds[] = {"75",    "110",   "150",   "300",   "600",
                                            "1200",  "1800",  "2400",  "4800",  "9600",
                                            "19200", "38400", "57600", "115200"};
    for (std::string_view speed : kSpeeds)
        if (field == speed) return true;
    return false;
}

bool optionValid(std::string_view word) noexcept {
    for (std::string_view plain : {"RS", "LF", "PE", "ASC", "BIN"})
        if (word == plain) return true;
    // CS, DS and CD take an optional time-out in milliseconds.
    for (std::string_view timed : {"CS", "DS", "CD"}) {
        if (word.substr(0, 2) != timed) continue;
        std::string_view rest = word.substr(2);
        // A bare CS passes, and so does CS5000; CS123456 fails for its six digits and CSX for its
        // letter.
        return rest.empty() || (allDigits(rest) && rest.size() <= 5);
    }
    return false;
}

}  // namespace

std::optional<DeviceName> deviceNameOf(std::string_view name) noexcept {
    // The length is tested first, so name[4] exists when it is read. A name such as LPT1 without
    // the colon is no device here.
    if (name.size() < 5 || name[4] != ':') return std::nullopt;
    char letters[4];
    for (int i = 0; i < 4; ++i) letters[i] = upper(name[static_cast<std::size_t>(i)]);
    // The array has no terminating zero, so the length is given.
    const std::string_view head(letters, 4);
    for (const KnownDevice& known : kDevices)
        if (known.letters == head) return known.device;
    return std::nullopt;
}

bool serialSettingsValid(std::string_view settings) noexcept {
    const std::string text = upperCopy(settings);
    std::string_view rest = text;
    // The field == 0 part gives empty settings one pass, where they count as an empty speed. In
    // 9600,N,8,1,CS5000 the fields 0 to 3 are the speed, parity, data bits and stop bits, and
    // CS5000 reaches the default case as field 4.
    for (int field = 0; !rest.empty() || field == 0; ++field) {
        const std::size_t comma = rest.find(',');
        const std::string_view value = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const bool last = comma == std::string_view::npos;
        bool ok = false;
        switch (field) {
            case 0: ok = value.empty() || speedValid(value); break;
            case 1:
                ok = value.empty() ||
                     (value.size() == 1 &&
                      std::string_view("NEOSM").find(value[0]) != std::string_view::npos);
                break;
            case 2:
                ok = value.empty() || value == "5" || value == "6" || value == "7" || value == "8";
                break;
            case 3: ok = value.empty() || value == "1" || value == "1.5" || value == "2"; break;
            default: ok = optionValid(value); break;
        }
        if (!ok) return false;
        if (last) break;
        // A trailing comma leaves an empty field after it; only the four setting fields may be.
        if (rest.empty() && field >= 3) return false;
    }
    return true;
}

std::uint16_t deviceOpenError(DeviceName device, std::string_view name, const SystemCalls& calls) {
    switch (device) {
        case DeviceName::Pipe: return error::kDeviceUnavailable;
        case DeviceName::Serial1:
        case DeviceName::Serial2: {
            // substr(5) needs a name of at least five bytes, which a match in deviceNameOf
            // guarantees. Bad settings win over a missing port, since they are tested first.
            if (!serialSettingsValid(name.substr(5))) return error::kBadFileName;
            // The port is looked at, not opened: opening a serial line can change its control
            // lines.
            const char* port = device == DeviceName::Serial1 ? "/dev/ttyS0" : "/dev/ttyS1";
            struct stat info {};
            if (calls.stat(port, &info) != 0 || !S_ISCHR(info.st_mode))
                return error::kDeviceUnavailable;
            return error::kBadFileMode;
        }
        default: return error::kBadFileMode;
    }
}

}  // namespace morvane
