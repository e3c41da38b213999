/*
 * Turns the print module's returned failures into exceptions for the rest of the program.
 * cupsPrintService() looks up the module's factory, calls it and wraps the backend it makes; each
 * call on the wrapper then goes to that backend, and check() throws if a failure comes back.
 */
#include "print/cups_print_service.hpp"

#include "files/program_modules.hpp"
#include "print/print_backend.hpp"

namespace morvane {

namespace {

void check(std::optional<PrintFailure> failure) {
    if (failure) throw PrintError(std::move(*failure));
}

// The module's backend, with its failures raised as PrintError on this side.
class LoadedPrintService final : public PrintService {
public:
    explicit LoadedPrintService(PrintBackend* backend) : backend_(backend) {}

    void connect() override { check(backend_->connect()); }
    std::string chooseDestination(const std::optional<std::string>& named) override {
        std::string chosen;
        // The backend fills chosen through the reference; a failure throws here, so a result left
        // unset is not returned.
        check(backend_->chooseDestination(named, chosen));
        return chosen;
    }
    DestinationState destinationState() override {
        DestinationState state;
        check(backend_->destinationState(state));
        return state;
    }
    int submit(const std::string& title, DocumentType type, int fd) override {
        int job = 0;
        check(backend_->submit(title, type, fd, job));
        return job;
    }
    JobStatus jobStatus(int job) override {
        JobStatus status;
        check(backend_->jobStatus(job, status));
        return status;
    }
    void cancel(int job) override { check(backend_->cancel(job)); }

private:
    // Owned here and deleted through the virtual destructor, whose code lies in the module: the
    // module must stay loaded while this object lives.
    std::unique_ptr<PrintBackend> backend_;
};

}  // namespace

std::unique_ptr<PrintService> cupsPrintService() {
    std::string failure;
    const auto make = reinterpret_cast<MakePrintBackend>(
        programModuleEntry(kPrintModuleName, kPrintEntry, failure));
    PrintBackend* backend = make != nullptr ? make() : nullptr;
    // A missing entry and a factory that returns null end alike; the general wording stands in
    // when failure holds no text.
    if (backend == nullptr)
        throw PrintError(
            {PrintFailure::Kind::NoService, "",
             "this installation cannot print: " +
                 (failure.empty() ? std::string("its print module failed") : failure)});
    return std::make_unique<LoadedPrintService>(backend);
}

}  // namespace morvane
