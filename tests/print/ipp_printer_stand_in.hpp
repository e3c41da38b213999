#pragma once
// An IPP printer of the test's own on a loopback port, for what cupsd cannot be made to do: report
// a printer's trays, or take a job and ignore its hold. Every request is answered with the same
// printer attributes, among them the tray values it is given; Create-Job makes job 7, whose
// attributes say it is pending and nothing of a hold. It keeps the operations it was asked, in
// order. libcups does the HTTP and the IPP encoding, as it does for a real printer.

#include <cups/cups.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane::testing {

class IppPrinterStandIn {
public:
    IppPrinterStandIn(std::vector<std::string> inputTrays, std::vector<std::string> outputTrays)
        : inputTrays_(std::move(inputTrays)), outputTrays_(std::move(outputTrays)) {
        http_addr_t address{};
        address.ipv4.sin_family = AF_INET;
        address.ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listener_ = httpAddrListen(&address, 0);
        if (listener_ < 0) return;
        port_ = httpAddrPort(&address);
        socklen_t length = sizeof address.ipv4;
        if (port_ <= 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address.ipv4), &length) == 0)
            port_ = ntohs(address.ipv4.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~IppPrinterStandIn() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    IppPrinterStandIn(const IppPrinterStandIn&) = delete;
    IppPrinterStandIn& operator=(const IppPrinterStandIn&) = delete;

    // 0 when it could not listen.
    int port() const { return port_; }
    // What CUPS_SERVER names it by.
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

    static constexpr int kJob = 7;

    std::vector<ipp_op_t> operations() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return operations_;
    }

private:
    static constexpr int kPollMilliseconds = 50;

    void serve() {
        while (!stopping_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, kPollMilliseconds) <= 0) continue;
            http_t* client = httpAcceptConnection(listener_, 1);
            if (client == nullptr) continue;
            while (!stopping_) {
                if (!httpWait(client, kPollMilliseconds)) continue;
                if (!answer(client)) break;
            }
            httpClose(client);
        }
    }

    // One request read and answered; false when the connection ended or went wrong.
    bool answer(http_t* client) {
        char resource[1024];
        if (httpReadRequest(client, resource, sizeof resource) != HTTP_STATE_POST) return false;
        http_status_t status = HTTP_STATUS_CONTINUE;
        while ((status = httpUpdate(client)) == HTTP_STATUS_CONTINUE) {
        }
        if (status != HTTP_STATUS_OK) return false;
        if (httpGetExpect(client) == HTTP_STATUS_CONTINUE &&
            httpWriteResponse(client, HTTP_STATUS_CONTINUE) != 0)
            return false;
        ipp_t* request = ippNew();
        ipp_state_t state = IPP_STATE_IDLE;
        while ((state = ippRead(client, request)) != IPP_STATE_DATA)
            if (state == IPP_STATE_ERROR) {
                ippDelete(request);
                return false;
            }
        const ipp_op_t operation = ippGetOperation(request);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            operations_.push_back(operation);
        }
        ipp_t* response = ippNewResponse(request);
        ippDelete(request);
        if (operation == IPP_OP_CREATE_JOB || operation == IPP_OP_GET_JOB_ATTRIBUTES) {
            ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", kJob);
            ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
        } else {
            describe(response);
        }
        httpClearFields(client);
        httpSetField(client, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(client, ippLength(response));
        const bool sent = httpWriteResponse(client, HTTP_STATUS_OK) == 0 &&
                          ippWrite(client, response) == IPP_STATE_DATA;
        ippDelete(response);
        return sent;
    }

    void describe(ipp_t* response) const {
        const std::string uri = "ipp://" + server() + "/printers/t";
        ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                     uri.c_str());
        ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "t");
        ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr,
                     "Stand-in IPP printer");
        ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        trays(response, "printer-input-tray", inputTrays_);
        trays(response, "printer-output-tray", outputTrays_);
    }

    static void trays(ipp_t* response, const char* name, const std::vector<std::string>& values) {
        ipp_attribute_t* attribute = nullptr;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (attribute == nullptr)
                attribute = ippAddOctetString(response, IPP_TAG_PRINTER, name, values[i].data(),
                                              static_cast<int>(values[i].size()));
            else
                ippSetOctetString(response, &attribute, static_cast<int>(i), values[i].data(),
                                  static_cast<int>(values[i].size()));
        }
    }

    std::vector<std::string> inputTrays_;
    std::vector<std::string> outputTrays_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<ipp_op_t> operations_;
    std::thread thread_;
};

}  // namespace morvane::testing
