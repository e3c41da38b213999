// The print module: the print service through libcups's destination API, over a connection
// opened to the server libcups names (CUPS_SERVER, a local socket included). It answers in the
// print room's words, and advises CUPS's own commands for what they mend.

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cups/connect_failure.hpp"
#include "cups/cups_calls.hpp"
#include "print/paper_delivery.hpp"
#include "print/print_module.hpp"
#include "print/tray_capacity.hpp"

namespace morvane {

namespace {

// Passed to httpConnect2 as its time limit, so an unreachable server holds the caller for about 30
// seconds at most per address tried.
constexpr int kConnectMilliseconds = 30000;
constexpr std::size_t kChunk = 64 * 1024;

// What mends each failure and state, in the words of CUPS's own commands.
constexpr const char* kListed = "'lpstat -p' lists them";
constexpr const char* kNoDefault =
    "give -d PRINTER, set PRINTER, or make one the default with 'lpoptions -d PRINTER' "
    "('lpstat -p' lists them)";
constexpr const char* kAccept = "cupsaccept";
constexpr const char* kEnable = "cupsenable";

// Inside the module a failure is thrown, and each call of the module turns it into its answer.
struct Failure {
    PrintOutcome outcome;
    std::string destination;
    std::string detail;
    std::string remedy;
    int job = 0;
};

[[noreturn]] void fail(PrintOutcome outcome, std::string destination, std::string detail,
                       std::string remedy = {}, int job = 0) {
    throw Failure{outcome, std::move(destination), std::move(detail), std::move(remedy), job};
}

// What the filters are told with every job. The queue's defaults (a PPD's reverse output order,
// number-up, duplex, banners) and the user's lpoptions would otherwise apply to our halves,
// which are already in the order and on the sides the stack needs. The first four are all
// needed; page-delivery adds nothing that outputorder does not. The copies are made by the program,
// each on sheets of its own: the printer's would put the second copy's fronts before the first's
// backs.
constexpr std::array<const char*, 5> kPinned{"outputorder=normal", "number-up=1", "sides=one-sided",
                                             "job-sheets=none", "copies=1"};

// What asks cupsd to keep a job until it is released, and why a held job is refused by a server
// that would not keep it.
constexpr const char* kHoldName = "job-hold-until";
constexpr const char* kHoldValue = "indefinite";
constexpr const char* kNotHeld = "it does not hold jobs until they are released";

// Options as libcups keeps them, freed with the list.
class Options {
public:
    Options() = default;
    ~Options() { cupsFreeOptions(count_, options_); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // The words as lp -o reads them: NAME=VALUE, a bare NAME for NAME=true (noNAME for false),
    // several in one word apart by spaces; a later one of a name replaces the earlier.
    void parse(const char* words) { count_ = cupsParseOptions(words, count_, &options_); }
    void add(const char* name, const char* value) {
        count_ = cupsAddOption(name, value, count_, &options_);
    }
    int count() const { return count_; }
    cups_option_t* get() const { return options_; }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// The attributes a user's option may not set: the pinned ones, and the hold, which only the
// program's call sets, or the user's would hold a job that no one releases.
bool isOurs(std::string_view name) {
    return name == kHoldName ||
           std::any_of(kPinned.begin(), kPinned.end(), [&](const char* pinned) {
               const std::string_view word(pinned);
               return word.substr(0, word.find('=')) == name;
           });
}

// A PDF whose pages are already laid out: sent as application/pdf, pdftopdf would lay it out
// again and pdftops would drop outputorder on the way to pstops, which then reverses the pages
// after the PPD.
std::string_view typeSentAs(std::string_view type) {
    return type == "application/pdf" ? "application/vnd.cups-pdf" : type;
}

// Where a connection looked, as CUPS_SERVER would say it: a local socket by its path, a host
// with its port (libcups keeps the port apart from the name), an IPv6 address in brackets.
std::string placeOf(const std::string& server, int port) {
    if (server.starts_with("/")) return server;
    const bool bareAddress = server.find(':') != std::string::npos && !server.starts_with("[");
    return (bareAddress ? "[" + server + "]" : server) + ":" + std::to_string(port);
}

// As much of the text as the answer's array holds.
void copyText(char* into, std::size_t room, std::string_view text) noexcept {
    const std::size_t count = std::min(text.size(), room - 1);
    std::memcpy(into, text.data(), count);
    into[count] = '\0';
}

template <typename Call>
void answer(PrintAnswer* out, Call call) noexcept {
    *out = PrintAnswer{};
    try {
        call();
        out->outcome = PrintOutcome::Done;
    } catch (const Failure& failure) {
        out->outcome = failure.outcome;
        copyText(out->destination, sizeof out->destination, failure.destination);
        copyText(out->detail, sizeof out->detail, failure.detail);
        copyText(out->remedy, sizeof out->remedy, failure.remedy);
        out->job = failure.job;
    } catch (...) {
        out->outcome = PrintOutcome::OutOfMemory;
    }
}

JobState jobStateOf(int state) {
    switch (state) {
        case IPP_JSTATE_PENDING: return JobState::Pending;
        case IPP_JSTATE_HELD: return JobState::Held;
        case IPP_JSTATE_PROCESSING: return JobState::Processing;
        case IPP_JSTATE_STOPPED: return JobState::Stopped;
        case IPP_JSTATE_CANCELED: return JobState::Canceled;
        case IPP_JSTATE_ABORTED: return JobState::Aborted;
        case IPP_JSTATE_COMPLETED: return JobState::Completed;
        default: return JobState::Unknown;
    }
}

// The values of an attribute, joined by ", ".
std::string valuesOf(ipp_t* response, const char* name, ipp_tag_t tag) {
    std::string joined;
    ipp_attribute_t* attribute = ippFindAttribute(response, name, tag);
    // An attribute missing from the response skips the loop and gives an empty string. Two reasons
    // "media-low" and "toner-low" give "media-low, toner-low".
    for (int i = 0; attribute != nullptr && i < ippGetCount(attribute); ++i) {
        if (const char* value = ippGetString(attribute, i, nullptr)) {
            if (!joined.empty()) joined += ", ";
            joined += value;
        }
    }
    return joined;
}

// Each value of an attribute of strings, keywords or octets, as its text.
std::vector<std::string> eachValueOf(ipp_t* response, const char* name) {
    std::vector<std::string> values;
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    for (int i = 0; attribute != nullptr && i < ippGetCount(attribute); ++i) {
        if (ippGetValueTag(attribute) == IPP_TAG_STRING) {
            int length = 0;
            const auto* octets = static_cast<const char*>(ippGetOctetString(attribute, i, &length));
            values.emplace_back(octets != nullptr ? octets : "",
                                octets != nullptr ? static_cast<std::size_t>(length) : 0);
        } else if (const char* value = ippGetString(attribute, i, nullptr)) {
            values.emplace_back(value);
        }
    }
    return values;
}

std::string firstValueOf(ipp_t* response, const char* name) {
    std::vector<std::string> values = eachValueOf(response, name);
    return values.empty() ? std::string() : std::move(values.front());
}

// A printer's or job's state reasons; empty for the keyword that says there are none.
std::string reasonsOf(ipp_t* response, const char* name) {
    std::string reasons = valuesOf(response, name, IPP_TAG_KEYWORD);
    return reasons == "none" ? "" : reasons;
}

class CupsService {
public:
    ~CupsService() {
        forgetDestination();
        if (http_ != nullptr) httpClose(http_);
    }

    void connect() {
        // Read CUPS_SERVER and client.conf now, not whatever an earlier connection of this
        // process found.
        cupsSetServer(nullptr);
        const std::string server = cups_calls::server();
        server_ = server;
        const int port = ippPort();
        const std::string where = placeOf(server, port);
        if (http_ != nullptr) httpClose(http_);
        // Made first and connected after, so that a name that does not resolve is told apart
        // from a server that does not answer.
        http_ =
            httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (http_ == nullptr) fail(PrintOutcome::NoService, where, cups_calls::lastError());
        if (httpReconnect2(http_, kConnectMilliseconds, nullptr) != 0) {
            const int error = httpError(http_);
            httpClose(http_);
            http_ = nullptr;
            fail(PrintOutcome::NoService, where,
                 cups_connect::failureReason(
                     server, port, error != 0 ? std::strerror(error) : cups_calls::lastError()));
        }
    }

    std::string chooseDestination(const char* named) {
        std::string name = named != nullptr ? named : "";
        // As lp chooses: LPDEST, then PRINTER (but "lp", which names the old default), then the
        // user's or the server's default.
        if (name.empty())
            if (const char* lpdest = std::getenv("LPDEST"); lpdest != nullptr) name = lpdest;
        if (name.empty())
            if (const char* printer = std::getenv("PRINTER");
                printer != nullptr && std::string_view(printer) != "lp")
                name = printer;
        std::string instance;
        if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
            instance = name.substr(slash + 1);
            name.resize(slash);
        }
        forgetDestination();
        destination_ = cupsGetNamedDest(http_, name.empty() ? nullptr : name.c_str(),
                                        instance.empty() ? nullptr : instance.c_str());
        if (destination_ == nullptr) {
            if (name.empty())
                fail(PrintOutcome::NoDestination, "", cups_calls::lastError(), kNoDefault);
            fail(PrintOutcome::UnknownDestination, name, cups_calls::lastError(), kListed);
        }
        name_ = destination_->name;
        if (destination_->instance != nullptr) name_ += std::string("/") + destination_->instance;
        const char* uri = cupsGetOption("printer-uri-supported", destination_->num_options,
                                        destination_->options);
        if (uri == nullptr)
            fail(PrintOutcome::UnknownDestination, name_, "it has no printer URI", kListed);
        uri_ = uri;
        return name_;
    }

    DestinationState destinationState() {
        const Response response = ask(IPP_OP_GET_PRINTER_ATTRIBUTES,
                                      {"printer-state", "printer-state-message",
                                       "printer-state-reasons", "printer-is-accepting-jobs"});
        DestinationState state;
        if (ipp_attribute_t* accepting =
                ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = ippGetBoolean(accepting, 0) != 0;
        if (ipp_attribute_t* printerState =
                ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
            state.paused = ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
        state.message = valuesOf(response.get(), "printer-state-message", IPP_TAG_TEXT);
        state.reasons = reasonsOf(response.get(), "printer-state-reasons");
        state.remedy = !state.accepting ? kAccept : state.paused ? kEnable : "";
        return state;
    }

    DestinationTraits destinationTraits() {
        const Response response =
            ask(IPP_OP_GET_PRINTER_ATTRIBUTES,
                {"printer-make-and-model", "media-default", "output-bin-default",
                 "output-bin-supported", "printer-input-tray", "printer-output-tray",
                 "page-delivery-default", "printer-uuid"});
        DestinationTraits traits;
        const paper_delivery::Delivery delivery =
            paper_delivery::deliveryOf({firstValueOf(response.get(), "output-bin-default"),
                                        eachValueOf(response.get(), "output-bin-supported"),
                                        eachValueOf(response.get(), "printer-output-tray"),
                                        firstValueOf(response.get(), "page-delivery-default")});
        traits.delivery = delivery.delivery;
        traits.deliverySaid = delivery.said;
        traits.uuid = firstValueOf(response.get(), "printer-uuid");
        std::vector<std::string> trays = eachValueOf(response.get(), "printer-input-tray");
        for (std::string& tray : eachValueOf(response.get(), "printer-output-tray"))
            trays.push_back(std::move(tray));
        traits.trayCapacity = tray_capacity::capacityOf(trays);
        // cupsd names a queue without a driver so, and gives it no media either; no other
        // attribute of a queue tells it apart.
        traits.raw =
            valuesOf(response.get(), "printer-make-and-model", IPP_TAG_TEXT) == "Local Raw Printer";
        // The paper a job of ours gets, as cupsd reports it: first the queue's own default (set
        // with lpadmin), then its PPD's default page size. The destination's options are not
        // it: they hold the user's lpoptions, which are not sent with our jobs, and they lack
        // the PPD's, so that libcups's own default says Letter for an A4 PPD.
        const std::string media = valuesOf(response.get(), "media-default", IPP_TAG_ZERO);
        if (info_ == nullptr) info_ = cupsCopyDestInfo(http_, destination_);
        constexpr double kPointsPerHundredthMillimetre = 72.0 / 2540.0;
        cups_size_t size{};
        const pwg_media_t* named = media.empty() ? nullptr : pwgMediaForPWG(media.c_str());
        if (info_ != nullptr && !media.empty() &&
            cupsGetDestMediaByName(http_, destination_, info_, media.c_str(), 0, &size) != 0) {
            traits.paperWidth = size.width * kPointsPerHundredthMillimetre;
            traits.paperHeight = size.length * kPointsPerHundredthMillimetre;
        } else if (named != nullptr) {
            traits.paperWidth = named->width * kPointsPerHundredthMillimetre;
            traits.paperHeight = named->length * kPointsPerHundredthMillimetre;
        } else if (info_ != nullptr &&
                   cupsGetDestMediaDefault(http_, destination_, info_, 0, &size) != 0) {
            traits.paperWidth = size.width * kPointsPerHundredthMillimetre;
            traits.paperHeight = size.length * kPointsPerHundredthMillimetre;
        }
        return traits;
    }

    // The pinned attributes, then the user's options that they leave as given: what a job is
    // sent with.
    JobTicket ticketFor(std::string_view type) const {
        JobTicket ticket{std::string(typeSentAs(type)), {}};
        for (const char* attribute : kPinned) ticket.attributes.emplace_back(attribute);
        for (const auto& [name, value] : jobOptions_)
            if (!isOurs(name)) ticket.attributes.push_back(name + "=" + value);
        return ticket;
    }

    void setJobOptions(const char* const* words, int count) {
        Options parsed;
        for (int i = 0; i < count; ++i) parsed.parse(words[i]);
        std::vector<std::pair<std::string, std::string>> options;
        for (int i = 0; i < parsed.count(); ++i)
            options.emplace_back(parsed.get()[i].name, parsed.get()[i].value);
        jobOptions_ = std::move(options);
    }

    int submit(const char* title, const char* format, int fd, bool held, int (*interrupted)(void*),
               void* context) {
        if (info_ == nullptr) info_ = cupsCopyDestInfo(http_, destination_);
        // The pinned attributes are added last, over any of the user's of the same name.
        Options options;
        for (const auto& [name, value] : jobOptions_)
            if (name != kHoldName) options.add(name.c_str(), value.c_str());
        for (const char* attribute : kPinned) options.parse(attribute);
        if (held) options.add(kHoldName, kHoldValue);
        int job = 0;
        if (cupsCreateDestJob(http_, destination_, info_, &job, title, options.count(),
                              options.get()) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintOutcome::Refused, name_, cups_calls::lastError());
        // A server may take a job and drop what it does not support: one that would print this
        // job at once is told before any of its pages are sent.
        if (held && !holds(job)) {
            cupsCancelDestJob(http_, destination_, job);
            fail(PrintOutcome::Refused, name_, kNotHeld, {}, job);
        }
        const JobTicket ticket = ticketFor(format);
        if (cupsStartDestDocument(http_, destination_, info_, job, title, ticket.type.c_str(), 0,
                                  nullptr, 1) != HTTP_STATUS_CONTINUE)
            failSending(job, cups_calls::lastError());
        std::array<char, kChunk> chunk;
        for (off_t at = 0;;) {
            if (interrupted(context) != 0) failSending(job, "", PrintOutcome::Interrupted);
            const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0)
                failSending(job,
                            std::string("reading the pages to print: ") + std::strerror(errno));
            if (got == 0) break;
            if (cupsWriteRequestData(http_, chunk.data(), static_cast<std::size_t>(got)) !=
                HTTP_STATUS_CONTINUE)
                failSending(job, cups_calls::lastError());
            at += got;
        }
        if (cupsFinishDestDocument(http_, destination_, info_) > IPP_STATUS_OK_CONFLICTING) {
            const std::string why = cups_calls::lastError();
            cupsCancelDestJob(http_, destination_, job);
            fail(PrintOutcome::Refused, name_, why, {}, job);
        }
        if (held && jobStatus(job).state != JobState::Held) {
            cupsCancelDestJob(http_, destination_, job);
            fail(PrintOutcome::Refused, name_, kNotHeld, {}, job);
        }
        return job;
    }

    void release(int job) {
        ipp_t* request = ippNewRequest(IPP_OP_RELEASE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        const Response response(cupsDoRequest(http_, request, "/jobs/"), ippDelete);
        if (response == nullptr || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintOutcome::Refused, name_, cups_calls::lastError());
    }

    JobStatus jobStatus(int job) {
        const Response response =
            ask(IPP_OP_GET_JOB_ATTRIBUTES, {"job-state", "job-state-reasons"}, job);
        JobStatus status;
        if (ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
            status.state = jobStateOf(ippGetInteger(state, 0));
        status.reasons = reasonsOf(response.get(), "job-state-reasons");
        return status;
    }

    void cancel(int job) {
        if (cupsCancelDestJob(http_, destination_, job) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintOutcome::Refused, name_, cups_calls::lastError());
    }

private:
    using Response = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

    // Whether the job made is to be held until released, as the server kept it.
    bool holds(int job) {
        const Response response = ask(IPP_OP_GET_JOB_ATTRIBUTES, {kHoldName}, job);
        return valuesOf(response.get(), kHoldName, IPP_TAG_ZERO) == kHoldValue;
    }

    // The attributes asked for, of the destination or of one of its jobs.
    Response ask(ipp_op_t operation, std::initializer_list<const char*> wanted,
                 std::optional<int> job = std::nullopt) {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
        if (job) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", *job);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(wanted.size()), nullptr, wanted.begin());
        Response response(cupsDoRequest(http_, request, "/"), ippDelete);
        if (response == nullptr || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintOutcome::Refused, name_, cups_calls::lastError());
        return response;
    }

    // Clearing both pointers lets this run again, from the next choice or the destructor, without
    // a double free. The destination is freed as an array of one.
    void forgetDestination() {
        if (info_ != nullptr) cupsFreeDestInfo(info_);
        if (destination_ != nullptr) cupsFreeDests(1, destination_);
        info_ = nullptr;
        destination_ = nullptr;
    }

    bool reconnect() {
        if (http_ != nullptr) httpClose(http_);
        http_ = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             kConnectMilliseconds, nullptr);
        return http_ != nullptr;
    }

    // The job made is cancelled, so that no error of ours leaves one behind in the queue. A
    // document not sent whole is never finished, or the server would print the part it has: the
    // connection is dropped with the request half sent, which the server then throws away, and
    // the job, left with no document, is cancelled over a new one.
    [[noreturn]] void failSending(int job, const std::string& why,
                                  PrintOutcome outcome = PrintOutcome::Refused) {
        if (reconnect()) cupsCancelDestJob(http_, destination_, job);
        fail(outcome, name_, why, {}, job);
    }

    http_t* http_ = nullptr;
    cups_dest_t* destination_ = nullptr;
    cups_dinfo_t* info_ = nullptr;
    std::string name_;
    std::string uri_;
    std::string server_;
    std::vector<std::pair<std::string, std::string>> jobOptions_;  // the user's, name and value
};

using Session = CupsService;

Session& sessionOf(void* session) { return *static_cast<Session*>(session); }

void* openSession() noexcept {
    try {
        return new Session;
    } catch (...) {
        return nullptr;
    }
}

void closeSession(void* session) noexcept { delete static_cast<Session*>(session); }

void connect(void* session, PrintAnswer* out) noexcept {
    answer(out, [&] { sessionOf(session).connect(); });
}

void chooseDestination(void* session, const char* named, char* chosen, PrintAnswer* out) noexcept {
    answer(out,
           [&] { copyText(chosen, kPrintTextSize, sessionOf(session).chooseDestination(named)); });
}

void destinationState(void* session, PrintDestinationState* state, PrintAnswer* out) noexcept {
    answer(out, [&] {
        const DestinationState now = sessionOf(session).destinationState();
        state->accepting = now.accepting;
        state->paused = now.paused;
        copyText(state->message, sizeof state->message, now.message);
        copyText(state->reasons, sizeof state->reasons, now.reasons);
        copyText(state->remedy, sizeof state->remedy, now.remedy);
    });
}

void destinationTraits(void* session, PrintDestinationTraits* traits, PrintAnswer* out) noexcept {
    answer(out, [&] {
        const DestinationTraits now = sessionOf(session).destinationTraits();
        traits->raw = now.raw;
        traits->paperWidth = now.paperWidth;
        traits->paperHeight = now.paperHeight;
        traits->delivery = now.delivery;
        copyText(traits->deliverySaid, sizeof traits->deliverySaid, now.deliverySaid);
        copyText(traits->uuid, sizeof traits->uuid, now.uuid);
        traits->trayCapacity = now.trayCapacity;
    });
}

void ticket(void* session, const char* type, PrintJobTicket* ticket, PrintAnswer* out) noexcept {
    answer(out, [&] {
        const JobTicket made = sessionOf(session).ticketFor(type);
        copyText(ticket->type, sizeof ticket->type, made.type);
        ticket->count = 0;
        for (const std::string& attribute : made.attributes)
            if (ticket->count < static_cast<int>(kPrintAttributes))
                copyText(ticket->attributes[ticket->count++], kPrintTextSize, attribute);
    });
}

void submit(void* session, const char* title, const char* type, int fd, int held,
            int (*interrupted)(void*), void* context, int* job, PrintAnswer* out) noexcept {
    answer(out, [&] {
        *job = sessionOf(session).submit(title, type, fd, held != 0, interrupted, context);
    });
}

void release(void* session, int job, PrintAnswer* out) noexcept {
    answer(out, [&] { sessionOf(session).release(job); });
}

void setJobOptions(void* session, const char* const* options, int count,
                   PrintAnswer* out) noexcept {
    answer(out, [&] { sessionOf(session).setJobOptions(options, count); });
}

void jobStatus(void* session, int job, PrintJobStatus* status, PrintAnswer* out) noexcept {
    answer(out, [&] {
        const JobStatus now = sessionOf(session).jobStatus(job);
        status->state = now.state;
        copyText(status->reasons, sizeof status->reasons, now.reasons);
    });
}

void cancel(void* session, int job, PrintAnswer* out) noexcept {
    answer(out, [&] { sessionOf(session).cancel(job); });
}

constexpr PrintCalls kCalls{openSession,      closeSession,      connect,   chooseDestination,
                            destinationState, destinationTraits, ticket,    submit,
                            release,          setJobOptions,     jobStatus, cancel};

}  // namespace

}  // namespace morvane

extern "C" __attribute__((visibility("default"))) const morvane::PrintCalls*
morvane_print_backend_5() {
    return &morvane::kCalls;
}
