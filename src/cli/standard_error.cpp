/*
 * Repeats write until the whole text is out, shortening the view by what each call accepted.
 */
#include "cli/standard_error.hpp"

#include <unistd.h>

#include <cerrno>

namespace morvane {

bool writeAllTo(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop might never end.
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace morvane
