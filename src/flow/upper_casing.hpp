#pragma once
// Upper-casing of names: only a to z change; bytes from 128 up, accented letters of code page 437
// included, stay as they are, so no locale has a say.

#include <string>
#include <string_view>

namespace morvane {

std::string upperCased(std::string_view text);

}  // namespace morvane
