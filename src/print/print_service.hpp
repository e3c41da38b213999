#pragma once
// The print service as the program uses it: one destination, jobs sent to it and watched until
// they end. The service itself comes from a print module (see print_backends.hpp); the tests
// have a double that does what a real server cannot be made to do on demand.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// What went wrong with printing, with the facts the message needs.
struct PrintFailure {
    enum class Kind : std::uint8_t {
        NoService,           // the print service cannot be reached
        NoDestination,       // none was named and there is no default
        UnknownDestination,  // the one named does not exist
        Refused,             // the service refused a request (detail says why)
        Interrupted,         // Ctrl-C came while a job was being sent; the job is cancelled
    };
    Kind kind = Kind::NoService;
    std::string service;      // the service's name, as its backend is called ("CUPS")
    std::string destination;  // the one concerned, when there is one; for NoService, the server
    std::string detail;       // the service's own words
    std::string remedy;       // the service's own advice on what mends it; may be empty
    int job = 0;  // a job that was made and, failing, cancelled again; 0 when none was made
};

class PrintError {
public:
    explicit PrintError(PrintFailure failure) : failure_(std::move(failure)) {}
    const PrintFailure& failure() const { return failure_; }

private:
    PrintFailure failure_;
};

// A destination's state as the service reports it now.
struct DestinationState {
    bool accepting = true;  // takes new jobs
    bool paused = false;    // stopped: holds its jobs until enabled
    std::string message;    // the printer's state message ("Paper jam"), may be empty
    std::string reasons;    // its state reasons ("media-empty-error"), empty when none
    // The service's command that, given the destination's name, makes it take jobs again when
    // it does not accept them, else start again when it is paused; empty when neither is needed.
    std::string remedy;
};

// How a printer delivers its sheets when it prints a job's pages in their order: face up, the
// last page on top with its printed side up; face down, page 1 at the bottom, printed side down.
enum class PaperDelivery : std::uint8_t { Unknown, FaceUp, FaceDown };

// What a destination is, as far as how a document must be sent to it goes.
struct DestinationTraits {
    bool raw = false;  // a queue without a driver: a job's bytes reach the printer as they are
    // Its default paper in PostScript points (1/72 inch); 0 when the service does not say.
    double paperWidth = 0;
    double paperHeight = 0;
    // How it says it delivers paper, and the attribute that said so, as name=value in the
    // printer's own words ("output-bin-default=face-up"); empty when it says nothing of it.
    PaperDelivery delivery = PaperDelivery::Unknown;
    std::string deliverySaid;
    std::string uuid;  // its printer-uuid ("urn:uuid:..."); empty when it reports none
    // The sheets the smallest of its trays holds, input or output, as its printer-input-tray and
    // printer-output-tray say (their maxcapacity); 0 when it reports none.
    int trayCapacity = 0;
};

// How the service sends a job of a type: the type it goes as, and the job attributes it pins
// (as name=value words) so that neither the queue's defaults nor the user's options reorder,
// impose, turn or add to the sheets.
struct JobTicket {
    std::string type;
    std::vector<std::string> attributes;
};

// A job's state, from its being queued to its end; the four last are its ends.
enum class JobState : std::uint8_t {
    Unknown,  // one the service named that is none of these: waited on as one still going
    Pending,
    Held,
    Processing,
    Stopped,
    Canceled,
    Aborted,
    Completed,  // the printer has all its data
};

struct JobStatus {
    JobState state = JobState::Pending;
    std::string reasons;  // as the service words them, empty when none
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // Reaches the service; then the destination: the one named, else the default (which may come
    // from the environment or the user's settings). Each throws PrintError.
    virtual void connect() = 0;
    virtual std::string chooseDestination(const std::optional<std::string>& named) = 0;
    virtual DestinationState destinationState() = 0;
    virtual DestinationTraits destinationTraits() = 0;
    // How submit sends a job of the given MIME type.
    virtual JobTicket ticketFor(std::string_view type) = 0;
    // Sends the bytes of `fd`, from its start to its end, as one job of the given MIME type
    // ("application/pdf"; "application/vnd.cups-raw" for bytes that go to the printer as they
    // are), with the ticket's attributes; returns the job's id. `interrupted` is asked between
    // pieces of the upload: when it says so, the job is cancelled and the failure is of the
    // Interrupted kind. A job made and then failed is cancelled before the failure is thrown.
    virtual int submit(const std::string& title, std::string_view type, int fd,
                       const std::function<bool()>& interrupted) = 0;
    // The same, the job held on the server (job-hold-until=indefinite) until release() lets it
    // print, so that it is processed while the user turns the stack. Refused where the server
    // does not hold jobs; the caller then sends it with submit when it is wanted.
    virtual int submitHeld(const std::string& title, std::string_view type, int fd,
                           const std::function<bool()>& interrupted) = 0;
    virtual void release(int job) = 0;
    // The user's job options (name=value, as lp -o takes them: media, print quality, colour),
    // sent with every job from now on and named by ticketFor; the pinned ones still win.
    virtual void setJobOptions(const std::vector<std::string>& options) = 0;
    virtual JobStatus jobStatus(int job) = 0;
    virtual void cancel(int job) = 0;
};

}  // namespace morvane
