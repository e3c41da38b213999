#pragma once
// The print service as the program uses it: one destination, jobs sent to it and watched until
// they end. One implementation talks to CUPS; the tests have a double that does what a real
// server cannot be made to do on demand.

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// What went wrong with printing, with the facts the message needs.
struct PrintFailure {
    enum class Kind : std::uint8_t {
        NoService,           // the print service cannot be reached
        NoDestination,       // none was named and there is no default
        UnknownDestination,  // the one named does not exist
        Refused,             // the service refused a request (detail says why)
    };
    Kind kind = Kind::NoService;
    std::string destination;  // the one concerned, when there is one
    std::string detail;       // the service's own words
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
    std::string reasons;    // its state reasons ("media-empty-error"), "none" when none
};

enum class JobState : std::uint8_t {
    Pending = 3,
    Held = 4,
    Processing = 5,
    Stopped = 6,
    Canceled = 7,
    Aborted = 8,
    Completed = 9,
};

struct JobStatus {
    JobState state = JobState::Pending;
    std::string reasons;  // job-state-reasons, as the service words them
};

// What the printed document is, for the service's filters: raw bytes for the printer as they
// are, or a PDF or PostScript document to be laid out for it.
enum class DocumentType : std::uint8_t { Raw, Pdf, PostScript };

class PrintService {
public:
    virtual ~PrintService() = default;
    // Reaches the service; then the destination: the one named, else the default (which may come
    // from the environment or the user's settings). Each throws PrintError.
    virtual void connect() = 0;
    virtual std::string chooseDestination(const std::optional<std::string>& named) = 0;
    virtual DestinationState destinationState() = 0;
    // Sends the bytes of `fd`, from its start to its end, as one job; returns the job's id.
    virtual int submit(const std::string& title, DocumentType type, int fd) = 0;
    virtual JobStatus jobStatus(int job) = 0;
    virtual void cancel(int job) = 0;
};

}  // namespace morvane
