#pragma once
// Names of the form "XXXX:..." that name a device instead of a file. None of them can be opened
// for the split; opening one raises its error, after a serial port's settings have been checked.

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/system_calls.hpp"

namespace morvane {

enum class DeviceName : std::uint8_t { Keyboard, Screen, Console, Printer, Serial1, Serial2, Pipe };

// The device a name starts with: four letters in any case and a colon as the fifth byte.
std::optional<DeviceName> deviceNameOf(std::string_view name) noexcept;

// Whether the text after "COMn:" is a valid set of port settings: up to four comma-separated
// fields (speed, parity, data bits, stop bits; each may be left empty) and then option words.
bool serialSettingsValid(std::string_view settings) noexcept;

// The error that opening a device name ends in: 68 for PIPE; for COM1 and COM2, 64 for settings
// that cannot be read and 68 for a port the system does not have; 54 for everything else.
std::uint16_t deviceOpenError(DeviceName device, std::string_view name, const SystemCalls& calls);

}  // namespace morvane
