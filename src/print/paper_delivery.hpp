#pragma once
// How a printer says it delivers its sheets, read from the IPP attributes it reports: a pure rule
// that the print module uses on what cupsd answers.

#include <string>
#include <vector>

#include "print/print_service.hpp"

namespace morvane::paper_delivery {

// The attributes as the printer reports them, each value as its text.
struct DeliveryAttributes {
    std::string outputBinDefault;                 // output-bin-default
    std::vector<std::string> outputBinSupported;  // output-bin-supported
    std::vector<std::string> outputTrays;         // printer-output-tray, one entry a bin
    std::string pageDeliveryDefault;              // page-delivery-default
};

struct Delivery {
    PaperDelivery delivery = PaperDelivery::Unknown;
    std::string said;  // name=value of the attribute that told it
};

Delivery deliveryOf(const DeliveryAttributes& attributes);

}  // namespace morvane::paper_delivery
