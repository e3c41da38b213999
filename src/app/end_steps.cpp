#include "app/end_steps.hpp"

#include "errors/message_table.hpp"
#include "errors/termination.hpp"

namespace morvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kSlots = 3;

}  // namespace

int EndSteps::finish(const ProgramEnd& end) noexcept {
    switch (end.way()) {
        case ProgramEnd::Way::Normal: break;
        case ProgramEnd::Way::Error: {
            const std::uint16_t code = end.code();
            if (code >= message::kFirstFatal) return fatal(code, end.where());
            state_.exitCause = code;
            report(code, end.where());
            if (code >= message::kFirstStartUpFailure) {
                // A start-up failure: nothing was opened or started. The terminal may still
                // have been touched, so it is put back all the same.
                services_.restoreTerminal();
                return 0;
            }
            break;
        }
        case ProgramEnd::Way::Break:
            keyboard_.discardTyped();
            state_.exitCause = message::kBreak;
            services_.beforeReport();
            output_.write(messageText(message::kBreak));
            break;
        case ProgramEnd::Way::Signal: signal_ = end.code(); break;
    }

    closeOpenSlots();
    services_.shutdownTones();
    if (state_.exitCause != 0 && state_.inputIsConsole && state_.outputIsConsole && signal_ == 0)
        keyWait();
    services_.endScreen();
    services_.restoreTerminal();
    return signal_ != 0 ? signalExitStatus(signal_) : 0;
}

void EndSteps::startUpFailure(const ProgramEnd& end, ReportOutput& output) noexcept {
    if (end.way() == ProgramEnd::Way::Error) writeReport(output, end.code(), end.where());
}

void EndSteps::report(std::uint16_t code, StatementLocation where) noexcept {
    services_.beforeReport();
    writeReport(output_, code, where);
}

// A failing close has freed its slot before it raised, so every round closes fewer slots and
// the rounds end; the bound only guards against a close that keeps failing without freeing.
void EndSteps::closeOpenSlots() noexcept {
    for (int round = 0; round <= kSlots; ++round) {
        try {
            for (int slot = 1; slot <= kSlots; ++slot) {
                atPlace(Place::EndSteps);
                services_.closeSlot(slot);
            }
            return;
        } catch (const ProgramEnd& again) {
            if (again.way() == ProgramEnd::Way::Signal) {
                signal_ = again.code();
            } else if (again.way() == ProgramEnd::Way::Error &&
                       again.code() < message::kFirstStartUpFailure) {
                state_.exitCause = again.code();
                report(again.code(), again.where());
            }
        }
    }
}

void EndSteps::keyWait() noexcept {
    output_.write(kLineEnd);
    output_.write(messageText(message::kHitAnyKey));
    services_.keyWaitPause();
    try {
        // A signal that came during the pause would otherwise leave the wait below waiting.
        checkTermination();
        keyboard_.discardTyped();
        keyboard_.wait();
    } catch (const ProgramEnd& during) {
        // A terminating signal while waiting ends the wait; nothing else is raised here.
        if (during.way() == ProgramEnd::Way::Signal) signal_ = during.code();
    }
    output_.write(kLineEnd);
}

int EndSteps::fatal(std::uint16_t code, StatementLocation where) noexcept {
    services_.shutdownTones();
    report(code, where);
    services_.endScreen();
    services_.restoreTerminal();
    return kFatalExitStatus;
}

}  // namespace morvane
