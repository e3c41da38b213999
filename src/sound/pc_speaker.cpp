/*
 * Finds an input device that can sound tones and drives it by writing tone events, where 0 hertz
 * means silence. The object owns the descriptor; openSpeaker holds a copy of it, so that
 * silenceNow can quiet the speaker without the object.
 */
#include "sound/pc_speaker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace morvane {

namespace {

// The device a signal handler silences; -1 when none is open.
std::atomic<int> openSpeaker{-1};
// A signal handler must not wait for a lock that the interrupted code might hold.
static_assert(std::atomic<int>::is_always_lock_free);

void writeTone(int device, int hertz) noexcept {
    struct input_event event {};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hertz;
    [[maybe_unused]] const ssize_t written = ::write(device, &event, sizeof event);
}

bool hasBit(const unsigned char* bits, unsigned bit) { return (bits[bit / 8] >> (bit % 8)) & 1U; }

bool playsTones(int device) {
    unsigned char types[EV_MAX / 8 + 1] = {};
    unsigned char sounds[SND_MAX / 8 + 1] = {};
    // The device must offer sound events at all before its list of sounds is asked for.
    return ioctl(device, EVIOCGBIT(0, sizeof types), types) >= 0 && hasBit(types, EV_SND) &&
           ioctl(device, EVIOCGBIT(EV_SND, sizeof sounds), sounds) >= 0 && hasBit(sounds, SND_TONE);
}

// Only the kernel's own names, eventN, are looked at: no links, nothing from the environment.
bool isEventName(const char* name) {
    // Accepts event3, but neither event nor event3x.
    if (std::strncmp(name, "event", 5) != 0 || name[5] == '\0') return false;
    for (const char* c = name + 5; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

}  // namespace

std::unique_ptr<PcSpeaker> PcSpeaker::open() {
    DIR* directory = opendir("/dev/input");
    if (directory == nullptr) return nullptr;
    int found = -1;
    while (const dirent* entry = readdir(directory)) {
        if (!isEventName(entry->d_name)) continue;
        const std::string path = std::string("/dev/input/") + entry->d_name;
        const int device = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (device < 0) continue;
        // The first device that qualifies stays open and ends the search; those that do not are
        // closed again.
        if (playsTones(device)) {
            found = device;
            break;
        }
        close(device);
    }
    closedir(directory);
    if (found < 0) return nullptr;
    return std::unique_ptr<PcSpeaker>(new PcSpeaker(found));
}

PcSpeaker::PcSpeaker(int device) : device_(device), timer_(std::make_unique<TimerTick>()) {
    openSpeaker = device;
}

PcSpeaker::~PcSpeaker() {
    timer_.reset();  // no tick sounds a tone from here on
    // Withdrawn before the close, so that a signal handler starting later cannot write to a closed
    // descriptor, or to one reused for another file.
    openSpeaker = -1;
    writeTone(device_, 0);
    close(device_);
}

void PcSpeaker::sound(std::uint16_t hertz) { writeTone(device_, hertz); }

void silenceNow() noexcept {
    if (const int device = openSpeaker.load(); device >= 0) writeTone(device, 0);
}

}  // namespace morvane
