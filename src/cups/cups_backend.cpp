// The print module: the print service through libcups's destination API, over a connection
// opened to the server libcups names (CUPS_SERVER, a local socket included).

#include <cups/cups.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cups/cups_calls.hpp"
#include "print/print_backend.hpp"

namespace morvane {

namespace {

// Passed to httpConnect2 as its time limit, so an unreachable server holds the caller for about 30
// seconds at most per address tried.
constexpr int kConnectMilliseconds = 30000;
constexpr std::size_t kChunk = 64 * 1024;

// Inside the module a failure is thrown, and each call of the backend turns it into its value.
[[noreturn]] void fail(PrintFailure::Kind kind, std::string destination, std::string detail) {
    throw PrintFailure{kind, std::move(destination), std::move(detail)};
}

// The border between throwing and noexcept code: nullopt when the call returns, the thrown
// PrintFailure when there is one, and Refused for any other exception, which is taken as want of
// memory. The backend's methods are noexcept, so an exception that got past here would end the
// process.
template <typename Call>
std::optional<PrintFailure> answer(Call call) noexcept {
    try {
        call();
        return std::nullopt;
    } catch (const PrintFailure& failure) {
        return failure;
    } catch (...) {
        return PrintFailure{PrintFailure::Kind::Refused, "", "out of memory"};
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

// Owns the connection, the chosen destination and its cached details as raw libcups handles, which
// a copy would free twice. The calls have an order: connect first, then chooseDestination, which
// sets the name and URI, and only then the queries, submit and cancel. Failures leave as a thrown
// PrintFailure.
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
        const char* server = cups_calls::server();
        // A second connect replaces the first connection. The member is assigned straight
        // afterwards, null on failure, so the closed handle is never closed again.
        if (http_ != nullptr) httpClose(http_);
        http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             kConnectMilliseconds, nullptr);
        if (http_ == nullptr) fail(PrintFailure::Kind::NoService, server, std::strerror(errno));
    }

    // Returns the name libcups settled on, with "/instance" added when there is one; an empty name
    // in `named` counts as none given.
    std::string chooseDestination(const std::optional<std::string>& named) {
        std::string name = named.value_or("");
        // As lp chooses: LPDEST, then PRINTER (but "lp", which names the old default), then the
        // user's or the server's default.
        if (name.empty())
            if (const char* lpdest = std::getenv("LPDEST"); lpdest != nullptr) name = lpdest;
        if (name.empty())
            if (const char* printer = std::getenv("PRINTER");
                printer != nullptr && std::string_view(printer) != "lp")
                name = printer;
        std::string instance;
        // Only the first slash divides: "laser/draft" becomes the destination "laser" and the
        // instance "draft". This also holds for names taken from the environment.
        if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
            instance = name.substr(slash + 1);
            name.resize(slash);
        }
        // The cached details belong to the old destination, so both go before a new one is looked
        // up; otherwise submit would pair them with the wrong printer.
        forgetDestination();
        // A null name asks libcups for the default destination, a null instance for the primary
        // one.
        destination_ = cupsGetNamedDest(http_, name.empty() ? nullptr : name.c_str(),
                                        instance.empty() ? nullptr : instance.c_str());
        if (destination_ == nullptr) {
            // With no name there was no default to be found; with one, that name is unknown. The
            // two get different kinds so that the caller can tell them apart.
            if (name.empty()) fail(PrintFailure::Kind::NoDestination, "", cups_calls::lastError());
            fail(PrintFailure::Kind::UnknownDestination, name, cups_calls::lastError());
        }
        // Taken from the result and not from the request, since a default destination has no
        // requested name.
        name_ = destination_->name;
        if (destination_->instance != nullptr) name_ += std::string("/") + destination_->instance;
        // The state and job queries in ask are addressed to this URI, so a destination without one
        // cannot be used.
        const char* uri = cupsGetOption("printer-uri-supported", destination_->num_options,
                                        destination_->options);
        if (uri == nullptr)
            fail(PrintFailure::Kind::UnknownDestination, name_, "it has no printer URI");
        uri_ = uri;
        return name_;
    }

    DestinationState destinationState() {
        const Response response = ask(IPP_OP_GET_PRINTER_ATTRIBUTES,
                                      {"printer-state", "printer-state-message",
                                       "printer-state-reasons", "printer-is-accepting-jobs"});
        // An attribute the printer leaves out keeps the default of its field in DestinationState.
        DestinationState state;
        if (ipp_attribute_t* accepting =
                ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = ippGetBoolean(accepting, 0) != 0;
        if (ipp_attribute_t* printerState =
                ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
            state.paused = ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
        state.message = valuesOf(response.get(), "printer-state-message", IPP_TAG_TEXT);
        state.reasons = valuesOf(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD);
        return state;
    }

    // Creates the job, opens its one document, sends the file in chunks and closes the document,
    // returning the job number. The file is read by offset from its start, so the descriptor must
    // be seekable; its own position is neither used nor moved, and it stays open.
    int submit(const std::string& title, DocumentType type, int fd) {
        // Fetched at the first submission and kept for later ones until the destination is
        // forgotten.
        if (info_ == nullptr) info_ = cupsCopyDestInfo(http_, destination_);
        int job = 0;
        // IPP successes run from 0 to IPP_STATUS_OK_CONFLICTING, which covers jobs accepted with
        // ignored or conflicting attributes; anything above is a failure. No job exists yet, so
        // there is nothing to cancel.
        if (cupsCreateDestJob(http_, destination_, info_, &job, title.c_str(), 0, nullptr) >
            IPP_STATUS_OK_CONFLICTING)
            fail(PrintFailure::Kind::Refused, name_, cups_calls::lastError());
        // Any type but PDF and PostScript goes out as raw data, which CUPS passes on without
        // converting it.
        const char* format = type == DocumentType::Pdf          ? "application/pdf"
                             : type == DocumentType::PostScript ? "application/postscript"
                                                                : CUPS_FORMAT_RAW;
        // The closing 1 marks this as the job's last document, so the server need not wait for
        // another. Data may be sent only after the answer CONTINUE.
        if (cupsStartDestDocument(http_, destination_, info_, job, title.c_str(), format, 0,
                                  nullptr, 1) != HTTP_STATUS_CONTINUE)
            failSending(job);
        std::array<char, kChunk> chunk;
        // A file of 150000 bytes goes out as 65536, 65536 and 18928 bytes; the next read gives 0
        // and ends the loop.
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // Saved before the libcups calls below, which may change errno. The open document
                // is finished before the cancel, because both requests use the same connection.
                const int why = errno;
                cupsFinishDestDocument(http_, destination_, info_);
                cupsCancelDestJob(http_, destination_, job);
                fail(PrintFailure::Kind::Refused, name_,
                     std::string("reading the pages to print: ") + std::strerror(why));
            }
            if (got == 0) break;
            if (cupsWriteRequestData(http_, chunk.data(), static_cast<std::size_t>(got)) !=
                HTTP_STATUS_CONTINUE)
                failSending(job);
            // Moves on by what was read, not by the chunk size, so a short read loses nothing.
            at += got;
        }
        // The server's verdict on the document arrives here, so a job can still be refused after
        // all its data was accepted.
        if (cupsFinishDestDocument(http_, destination_, info_) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintFailure::Kind::Refused, name_, cups_calls::lastError());
        return job;
    }

    JobStatus jobStatus(int job) {
        const Response response =
            ask(IPP_OP_GET_JOB_ATTRIBUTES, {"job-state", "job-state-reasons"}, job);
        JobStatus status;
        // The number is cast as it comes, so JobState has to use the IPP values, such as 3 for
        // pending and 9 for completed.
        if (ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
            status.state = static_cast<JobState>(ippGetInteger(state, 0));
        status.reasons = valuesOf(response.get(), "job-state-reasons", IPP_TAG_KEYWORD);
        return status;
    }

    void cancel(int job) {
        if (cupsCancelDestJob(http_, destination_, job) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintFailure::Kind::Refused, name_, cups_calls::lastError());
    }

private:
    using Response = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

    // The attributes asked for, of the destination or of one of its jobs.
    Response ask(ipp_op_t operation, std::initializer_list<const char*> wanted,
                 std::optional<int> job = std::nullopt) {
        ipp_t* request = ippNewRequest(operation);
        // IPP wants the target right after the charset and language that ippNewRequest puts in;
        // for a job, printer-uri followed by job-id identifies it.
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
        if (job) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", *job);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(wanted.size()), nullptr, wanted.begin());
        // cupsDoRequest frees the request itself, so only the response needs an owner here. That
        // owner also frees it when the status check below throws.
        Response response(cupsDoRequest(http_, request, "/"), ippDelete);
        if (response == nullptr || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
            fail(PrintFailure::Kind::Refused, name_, cups_calls::lastError());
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

    [[noreturn]] void failSending(int job) {
        // Copied first, since the two calls below replace libcups's last error with their own
        // outcome.
        const std::string why = cups_calls::lastError();
        cupsFinishDestDocument(http_, destination_, info_);
        cupsCancelDestJob(http_, destination_, job);
        fail(PrintFailure::Kind::Refused, name_, why);
    }

    http_t* http_ = nullptr;
    cups_dest_t* destination_ = nullptr;
    // Null until the first submit to the current destination.
    cups_dinfo_t* info_ = nullptr;
    std::string name_;
    std::string uri_;
};

// Puts the noexcept interface over CupsService. An output argument is assigned only after the
// service call has returned, so a failure in that call leaves the caller's value as it was.
class CupsBackend final : public PrintBackend {
public:
    std::optional<PrintFailure> connect() noexcept override {
        return answer([&] { service_.connect(); });
    }
    std::optional<PrintFailure> chooseDestination(const std::optional<std::string>& named,
                                                  std::string& chosen) noexcept override {
        return answer([&] { chosen = service_.chooseDestination(named); });
    }
    std::optional<PrintFailure> destinationState(DestinationState& state) noexcept override {
        return answer([&] { state = service_.destinationState(); });
    }
    std::optional<PrintFailure> submit(const std::string& title, DocumentType type, int fd,
                                       int& job) noexcept override {
        return answer([&] { job = service_.submit(title, type, fd); });
    }
    std::optional<PrintFailure> jobStatus(int job, JobStatus& status) noexcept override {
        return answer([&] { status = service_.jobStatus(job); });
    }
    std::optional<PrintFailure> cancel(int job) noexcept override {
        return answer([&] { service_.cancel(job); });
    }

private:
    CupsService service_;
};

}  // namespace

}  // namespace morvane

// The module's entry point, exported under an unmangled C name so that it can be looked up at run
// time. The caller receives an object made with new, not yet connected, or null when it could not
// be made; no exception crosses the C boundary.
extern "C" __attribute__((visibility("default"))) morvane::PrintBackend* morvane_print_backend_1() {
    try {
        return new morvane::CupsBackend;
    } catch (...) {
        return nullptr;
    }
}
