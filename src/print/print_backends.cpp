/*
 * Opens a print module listed in a table and presents its plain C calls as a PrintService.
 * openPrintService looks up the module's entry, gets its table of calls, opens a session and gives
 * both to a LoadedPrintService, which closes the session when it is destroyed. Each request hands
 * the module a cleared answer to fill, and check turns that answer into a normal return or an
 * exception, so results are read only once check has passed. Callers deal in strings and
 * exceptions, while only plain pointers and structures cross to the module.
 */
#include "print/print_backends.hpp"

#include <array>
#include <functional>
#include <memory>
#include <new>
#include <string_view>

#include "files/program_modules.hpp"
#include "print/print_module.hpp"

namespace morvane {

namespace {

struct PrintBackendRow {
    std::string_view name;  // the service, as its failures name it
    const char* module;     // its module's file
    const char* entry;      // the module's entry; its name carries the version of the
                            // structures of print_module.hpp
};

// The backend printed through is the first. A second one (a spool directory, IPP without CUPS)
// is a row here and a module of its own.
constexpr std::array<PrintBackendRow, 1> kBackends{{
    {"CUPS", "morvane-print.so", "morvane_print_backend_5"},
}};

// check deals with Done and OutOfMemory before it asks for a kind, so their cases only keep the
// switch complete. An outcome outside the enum also falls through to NoService.
PrintFailure::Kind kindOf(PrintOutcome outcome) {
    switch (outcome) {
        case PrintOutcome::NoDestination: return PrintFailure::Kind::NoDestination;
        case PrintOutcome::UnknownDestination: return PrintFailure::Kind::UnknownDestination;
        case PrintOutcome::Refused: return PrintFailure::Kind::Refused;
        case PrintOutcome::Interrupted: return PrintFailure::Kind::Interrupted;
        case PrintOutcome::NoService:
        case PrintOutcome::Done:
        case PrintOutcome::OutOfMemory: break;
    }
    return PrintFailure::Kind::NoService;
}

// A module's calls as a PrintService: each answer that is not Done raised here, the one place.
class LoadedPrintService final : public PrintService {
public:
    LoadedPrintService(const PrintBackendRow& backend, const PrintCalls& calls, void* session)
        : backend_(backend), calls_(calls), session_(session) {}
    // The session has this object as its one owner; that is why copying is deleted below, since a
    // copy would close the same session again.
    ~LoadedPrintService() override { calls_.close(session_); }
    LoadedPrintService(const LoadedPrintService&) = delete;
    LoadedPrintService& operator=(const LoadedPrintService&) = delete;

    void connect() override {
        // The empty braces zero the whole answer: outcome starts as Done, the enum's zero, and
        // each text starts empty. The other requests begin the same way.
        PrintAnswer answer{};
        calls_.connect(session_, &answer);
        check(answer);
    }
    std::string chooseDestination(const std::optional<std::string>& named) override {
        PrintAnswer answer{};
        char chosen[kPrintTextSize] = {};
        calls_.chooseDestination(session_, named ? named->c_str() : nullptr, chosen, &answer);
        check(answer);
        return chosen;
    }
    DestinationState destinationState() override {
        PrintAnswer answer{};
        PrintDestinationState state{};
        calls_.destinationState(session_, &state, &answer);
        check(answer);
        return {state.accepting, state.paused, state.message, state.reasons, state.remedy};
    }
    DestinationTraits destinationTraits() override {
        PrintAnswer answer{};
        PrintDestinationTraits traits{};
        calls_.destinationTraits(session_, &traits, &answer);
        check(answer);
        return {traits.raw,          traits.paperWidth, traits.paperHeight, traits.delivery,
                traits.deliverySaid, traits.uuid,       traits.trayCapacity};
    }
    JobTicket ticketFor(std::string_view type) override {
        PrintAnswer answer{};
        // Large for a stack: it lives on the heap.
        auto ticket = std::make_unique<PrintJobTicket>();
        // A string_view promises no zero byte at its end, so a string is made of it; the temporary
        // lives until the call has returned.
        calls_.ticket(session_, std::string(type).c_str(), ticket.get(), &answer);
        check(answer);
        JobTicket made{ticket->type, {}};
        // The count is the module's, so the array's size bounds it: a count of 40 would copy 32
        // attributes, a negative one none.
        for (int i = 0; i < ticket->count && i < static_cast<int>(kPrintAttributes); ++i)
            made.attributes.emplace_back(ticket->attributes[i]);
        return made;
    }
    int submit(const std::string& title, std::string_view type, int fd,
               const std::function<bool()>& interrupted) override {
        return send(title, type, fd, false, interrupted);
    }
    int submitHeld(const std::string& title, std::string_view type, int fd,
                   const std::function<bool()>& interrupted) override {
        return send(title, type, fd, true, interrupted);
    }
    void release(int job) override {
        PrintAnswer answer{};
        calls_.release(session_, job, &answer);
        check(answer);
    }
    void setJobOptions(const std::vector<std::string>& options) override {
        std::vector<const char*> given;
        // These pointers lead into the caller's strings, so nothing may change options before the
        // call returns.
        for (const std::string& option : options) given.push_back(option.c_str());
        PrintAnswer answer{};
        calls_.setJobOptions(session_, given.data(), static_cast<int>(given.size()), &answer);
        check(answer);
    }
    JobStatus jobStatus(int job) override {
        PrintAnswer answer{};
        PrintJobStatus status{};
        calls_.jobStatus(session_, job, &status, &answer);
        check(answer);
        return {status.state, status.reasons};
    }
    void cancel(int job) override {
        PrintAnswer answer{};
        calls_.cancel(session_, job, &answer);
        check(answer);
    }

private:
    int send(const std::string& title, std::string_view type, int fd, bool held,
             const std::function<bool()>& interrupted) {
        PrintAnswer answer{};
        int job = 0;
        // The context is the address of the caller's function, not a copy, and it outlives this
        // call. The const_cast is there only to fit a void pointer; askInterrupted puts the const
        // back.
        calls_.submit(session_, title.c_str(), std::string(type).c_str(), fd, held ? 1 : 0,
                      askInterrupted, const_cast<std::function<bool()>*>(&interrupted), &job,
                      &answer);
        check(answer);
        return job;
    }

    // Static, because the module can call only a plain function pointer. An empty function means
    // never interrupted; it is tested first since calling it would throw std::bad_function_call.
    static int askInterrupted(void* context) {
        const auto& interrupted = *static_cast<const std::function<bool()>*>(context);
        return interrupted && interrupted() ? 1 : 0;
    }

    // Running out of memory becomes std::bad_alloc, so a handler for PrintError alone does not
    // catch it. For the other failures the service's name comes from the backend's row and the
    // rest from the answer.
    void check(const PrintAnswer& answer) const {
        if (answer.outcome == PrintOutcome::Done) return;
        if (answer.outcome == PrintOutcome::OutOfMemory) throw std::bad_alloc();
        throw PrintError({kindOf(answer.outcome), std::string(backend_.name), answer.destination,
                          answer.detail, answer.remedy, answer.job});
    }

    // Held by reference: the row is in the static table, and the module's calls must stay valid
    // until the destructor has used close.
    const PrintBackendRow& backend_;
    const PrintCalls& calls_;
    void* session_;
};

}  // namespace

std::unique_ptr<PrintService> openPrintService() {
    const PrintBackendRow& backend = kBackends[0];
    std::string failure;
    const auto entry =
        reinterpret_cast<PrintEntry>(programModuleEntry(backend.module, backend.entry, failure));
    // Each step runs only if the one before gave something, so the single test of session below
    // covers a missing entry, a missing table and a failed open.
    const PrintCalls* calls = entry != nullptr ? entry() : nullptr;
    void* session = calls != nullptr ? calls->open() : nullptr;
    if (session == nullptr)
        throw PrintError({PrintFailure::Kind::NoService, std::string(backend.name), "",
                          "this installation cannot print: " +
                              (failure.empty() ? std::string("its print module failed") : failure),
                          ""});
    // make_unique can throw while allocating, before any object exists whose destructor would
    // close the session, so it is closed here.
    try {
        return std::make_unique<LoadedPrintService>(backend, *calls, session);
    } catch (...) {
        calls->close(session);
        throw;
    }
}

}  // namespace morvane
