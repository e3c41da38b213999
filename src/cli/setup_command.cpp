/*
 * Carries out one request about what is known of a printer and turns the outcome into an exit
 * status. The print service is connected first, because the destination it chooses and that
 * printer's uuid are what the stored profiles are looked up by. Showing and forgetting end there;
 * learning builds a profile either from the options or from the test sheet's answers. Both ways
 * end in the same save, so success is reported only for a profile that was written.
 */
#include "cli/setup_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/command_messages.hpp"
#include "cli/printer_profiles.hpp"
#include "cli/printing_ends.hpp"
#include "cli/profile_words.hpp"
#include "cli/standard_error.hpp"
#include "cli/test_sheet_dialogue.hpp"
#include "print/print_backends.hpp"

namespace morvane {

namespace {

void say(std::string_view line) { writeAllTo(STDERR_FILENO, line); }

// Says that the profile is saved only once save() has returned no failure; a failure is said in
// its place and gives status 1.
int saveTelling(const PrinterProfiles& profiles, const PrinterProfile& profile) {
    if (const auto failure = profiles.save()) {
        say(*failure);
        return 1;
    }
    say(profile_words::saved(profile, profiles.path()));
    return 0;
}

// The answers given as options, over what was known: a stacking given anew makes the tray's
// answers, learnt for the old one, unknown again.
PrinterProfile givenProfile(const SetupRequest& request, std::optional<PrinterProfile> known,
                            const std::string& destination) {
    PrinterProfile profile = known.value_or(PrinterProfile{});
    profile.destination = destination;
    // Only the turn was asked for, since the caller comes here with at least one of the two
    // options: a known stacking and its tray answers stay, and the turn is switched on.
    if (!request.stacking) {
        profile.rotateBacks = true;
        return profile;
    }
    if (!known || known->stacking != *request.stacking) {
        profile.trayFace.reset();
        profile.leadingEdge.reset();
    }
    profile.stacking = *request.stacking;
    profile.rotateBacks = request.rotateBacks;
    return profile;
}

int setUp(const SetupRequest& request) {
    const auto service = openPrintService();
    service->connect();
    const std::string destination = service->chooseDestination(request.destination);
    // The printer's uuid keeps what is known of it when its queue is renamed or made again.
    const std::string uuid = service->destinationTraits().uuid;
    PrinterProfiles profiles(PrinterProfiles::defaultPath());
    for (const std::string& complaint : profiles.complaints()) say(complaint);
    const auto known = profiles.find(destination, uuid);

    switch (request.action) {
        case SetupRequest::Action::Show: {
            const std::string shown =
                known ? profile_words::known(*known) : profile_words::nothingKnown(destination);
            // errno is read right after the failed write; a call put between the two could change
            // the reason given.
            if (writeAllTo(STDOUT_FILENO, shown)) return 0;
            say(complaintLine({}, std::string("write error: ") + std::strerror(errno)));
            return 1;
        }
        case SetupRequest::Action::Forget: {
            const bool forgot = profiles.forget(destination, known ? known->uuid : uuid);
            // With nothing to forget the file is not written, and the status is still 0.
            if (forgot) {
                if (const auto failure = profiles.save()) {
                    say(*failure);
                    return 1;
                }
            }
            say(profile_words::forgotten(destination, forgot));
            return 0;
        }
        case SetupRequest::Action::Learn: break;
    }

    if (request.stacking || request.rotateBacks) {
        PrinterProfile profile = givenProfile(request, known, destination);
        profile.uuid = uuid;
        profiles.remember(profile);
        return saveTelling(profiles, profile);
    }
    // The dialogue prints to the destination chosen here, whatever chooses it later.
    SetupRequest chosen = request;
    chosen.destination = destination;
    LearntProfile learnt = learnFromTestSheet(chosen);
    // Without a profile nothing is remembered or saved, and the dialogue's own status becomes the
    // exit status.
    if (!learnt.profile) return learnt.status;
    PrinterProfile& profile = *learnt.profile;
    if (profile.destination.empty()) profile.destination = destination;
    profile.uuid = uuid;
    profiles.remember(profile);
    return saveTelling(profiles, profile);
}

}  // namespace

int setupFromCommandLine(const SetupRequest& request) noexcept {
    return statusOfPrinting([&] { return setUp(request); }, profile_words::noTerminal);
}

}  // namespace morvane
