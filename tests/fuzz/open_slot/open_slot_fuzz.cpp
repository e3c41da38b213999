// How openSlot sorts a name, over system calls that answer as the input says. An empty name is
// 52; a device name (four letters of the table in any case, a colon fifth) never reaches open():
// PIPE is 68, a serial port 54, 64 or 68 after looking only at its own /dev/ttyS node, the others
// 54; a name with *, ? or NUL, or too long for Linux, is 64 without a call; any other name is
// opened as its UTF-8 form, reading and writing first, then with no more access than before, and
// every descriptor handed out is either kept by the slot or closed again.
//
// Input: [slot byte][call byte][name...]. The call byte picks what open, fstat and stat answer.

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_slots.hpp"
#include "screen/code_page_437.hpp"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

struct Opened {
    std::string path;
    int flags = 0;
    mode_t mode = 0;
};

// The refusals a real open can give, and one success (0).
constexpr std::array<int, 8> kOpenAnswers{0, ENOENT, EACCES, EPERM, EROFS, EISDIR, ENOSPC, EIO};

struct FakeSystem {
    std::uint8_t choice = 0;
    std::vector<Opened> opens;
    std::vector<std::string> looked;  // stat()
    std::set<int> handedOut;
    std::set<int> closed;
    int nextFd = 900;  // far above anything this process has open: fcntl() on it does nothing

    morvane::SystemCalls calls() {
        morvane::SystemCalls c;
        c.open = [this](const char* path, int flags, mode_t mode) {
            opens.push_back({path, flags, mode});
            // Each call takes the next three bits of the choice for its answer.
            const int answer = kOpenAnswers[(choice >> (3 * (opens.size() - 1) % 8)) & 7];
            if (answer != 0) {
                errno = answer;
                return -1;
            }
            handedOut.insert(nextFd);
            return nextFd++;
        };
        c.close = [this](int fd) {
            require(handedOut.count(fd) == 1 && closed.insert(fd).second);
            return 0;
        };
        c.fstat = [this](int, struct stat* info) {
            *info = {};
            switch (choice >> 6) {
                case 0: info->st_mode = S_IFREG | 0644; return 0;
                case 1: info->st_mode = S_IFDIR | 0755; return 0;
                case 2: info->st_mode = S_IFIFO | 0644; return 0;
                default: errno = EIO; return -1;
            }
        };
        c.stat = [this](const char* path, struct stat* info) {
            looked.emplace_back(path);
            *info = {};
            if (choice & 1) {
                errno = ENOENT;
                return -1;
            }
            info->st_mode = S_IFCHR | 0660;
            return 0;
        };
        c.pread = [](int, void*, std::size_t, off_t) -> ssize_t { std::abort(); };
        c.pwritev = [](int, const iovec*, int, off_t) -> ssize_t { std::abort(); };
        c.ftruncate = [](int, off_t) -> int { std::abort(); };
        return c;
    }
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "" when the name is no device name, else its four letters upper-cased.
std::string deviceOf(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return "";
    std::string head;
    for (int i = 0; i < 4; ++i) head += upper(name[static_cast<std::size_t>(i)]);
    for (const char* device :
         {"KYBD", "SCRN", "CONS", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "PIPE"})
        if (head == device) return head;
    return "";
}

std::string utf8Of(std::string_view name) {
    std::string path;
    for (const char c : name) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 128) {
            path += c;
        } else {
            morvane::cp437::appendUtf8(path, morvane::cp437::toUnicode(byte));
        }
    }
    return path;
}

// Linux takes paths below 4096 bytes whose parts between slashes are at most 255 bytes.
bool linuxTakes(const std::string& path) {
    if (path.size() >= 4096) return false;
    std::size_t part = 0;
    for (const char c : path) {
        part = c == '/' ? 0 : part + 1;
        if (part > 255) return false;
    }
    return true;
}

int accessOf(int flags) { return flags & O_ACCMODE; }
// O_RDWR 2 > O_WRONLY 1 > O_RDONLY 0 as "more access" goes.
int rank(int flags) {
    switch (accessOf(flags)) {
        case O_RDWR: return 2;
        case O_WRONLY: return 1;
        default: return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int slot = data[0] % 5;  // 0 and 4 are no slots
    FakeSystem system;
    system.choice = data[1];
    const std::string_view name(reinterpret_cast<const char*>(data + 2), size - 2);

    int error = 0;
    bool opened = false;
    {
        morvane::FileSlots slots(system.calls());
        try {
            slots.openSlot(slot, name);
            opened = true;
            require(slots.isOpen(slot));
            try {
                slots.openSlot(slot, name);
                require(false);
            } catch (const morvane::ProgramEnd& end) {
                require(end.code() == 55);
            }
        } catch (const morvane::ProgramEnd& end) {
            require(end.way() == morvane::ProgramEnd::Way::Error);
            error = end.code();
        }
        if (opened) require(system.closed.empty() && system.handedOut.size() == 1);
    }
    // Every descriptor handed out is closed once, by the failing open or by the slots' end.
    require(system.closed == system.handedOut);

    const std::string device = deviceOf(name);
    const bool forbidden = name.find_first_of(std::string_view("*?\0", 3)) != std::string::npos;
    const std::string path = utf8Of(name);
    if (slot < 1 || slot > 3 || name.empty()) {
        require(error == 52 && system.opens.empty() && system.looked.empty());
        return 0;
    }
    if (!device.empty()) {
        require(system.opens.empty());
        if (device == "PIPE") {
            require(error == 68 && system.looked.empty());
        } else if (device == "COM1" || device == "COM2") {
            const std::string port = device == "COM1" ? "/dev/ttyS0" : "/dev/ttyS1";
            require(system.looked.size() <= 1);
            for (const std::string& looked : system.looked) require(looked == port);
            if (system.looked.empty()) {
                require(error == 64);
            } else {
                require(error == ((system.choice & 1) ? 68 : 54));
            }
        } else {
            require(error == 54 && system.looked.empty());
        }
        return 0;
    }
    require(system.looked.empty());
    if (forbidden || !linuxTakes(path)) {
        require(error == 64 && system.opens.empty());
        return 0;
    }

    require(!system.opens.empty() && system.opens.size() <= 4);
    require(accessOf(system.opens[0].flags) == O_RDWR && !(system.opens[0].flags & O_CREAT));
    for (std::size_t i = 0; i < system.opens.size(); ++i) {
        const Opened& call = system.opens[i];
        require(call.path == path);
        require((call.flags & O_CLOEXEC) && (call.flags & O_NOCTTY));
        require(!(call.flags & O_TRUNC));
        if (call.flags & O_CREAT) require(call.mode == 0666 && accessOf(call.flags) == O_RDWR);
        if (i > 0) require(rank(call.flags) <= rank(system.opens[i - 1].flags));
    }
    // Success means the last call gave a descriptor and the file is no directory.
    if (opened)
        require(system.handedOut.size() == 1 && (system.choice >> 6) != 1 &&
                (system.choice >> 6) != 3);
    if (!opened) require(error != 0);
    return 0;
}
