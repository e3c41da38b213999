#include "print/paper_delivery.hpp"

#include <algorithm>
#include <string_view>

namespace morvane::paper_delivery {

namespace {

// The program's jobs pin their pages to their own order (outputorder=normal), so a printer's
// delivery is only the side its sheets land on, each on the one before:
// - a bin called face-up stacks them printed side up, the last page on top: FaceUp; face-down
//   puts page 1 at the bottom printed side down: FaceDown;
// - a printer-output-tray entry says pagedelivery=faceUp|faceDown, which is that side; without
//   it, stackingorder=lastToFirst (each sheet's back against the front of the one before, so
//   the last page on top of a printed-side-up stack) is FaceUp, firstToLast FaceDown;
// - page-delivery-default (reverse-order-face-up, same-order-face-down, ...) is what a job gets
//   by default: its order is the one the pinned attribute overrides, its face is the bin's.
PaperDelivery ofBin(std::string_view bin) {
    if (bin == "face-up") return PaperDelivery::FaceUp;
    if (bin == "face-down") return PaperDelivery::FaceDown;
    return PaperDelivery::Unknown;
}

// The value of one key of a printer-output-tray entry ("type=...;pagedelivery=faceUp;...").
std::string keyOf(std::string_view entry, std::string_view key) {
    for (std::size_t at = 0; at <= entry.size();) {
        const std::size_t end = std::min(entry.find(';', at), entry.size());
        const std::string_view part = entry.substr(at, end - at);
        if (part.size() > key.size() && part.starts_with(key) && part[key.size()] == '=')
            return std::string(part.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

Delivery ofTray(std::string_view entry) {
    if (const std::string side = keyOf(entry, "pagedelivery"); side == "faceUp")
        return {PaperDelivery::FaceUp, "printer-output-tray pagedelivery=faceUp"};
    else if (side == "faceDown")
        return {PaperDelivery::FaceDown, "printer-output-tray pagedelivery=faceDown"};
    if (const std::string order = keyOf(entry, "stackingorder"); order == "lastToFirst")
        return {PaperDelivery::FaceUp, "printer-output-tray stackingorder=lastToFirst"};
    else if (order == "firstToLast")
        return {PaperDelivery::FaceDown, "printer-output-tray stackingorder=firstToLast"};
    return {};
}

// The tray entry of a bin: its entries come in the order of output-bin-supported, and may name
// their bin too.
std::string trayOf(const DeliveryAttributes& attributes, const std::string& bin) {
    for (const std::string& entry : attributes.outputTrays)
        if (keyOf(entry, "name") == bin) return entry;
    const auto& bins = attributes.outputBinSupported;
    const auto found = std::find(bins.begin(), bins.end(), bin);
    const auto index = static_cast<std::size_t>(found - bins.begin());
    if (found != bins.end() && index < attributes.outputTrays.size())
        return attributes.outputTrays[index];
    return {};
}

}  // namespace

Delivery deliveryOf(const DeliveryAttributes& attributes) {
    // A queue's own default delivery is set by whoever set the queue up, for this printer; the
    // bins are the driver's (cupsd makes a face-down bin of any PPD that does not output in
    // reverse) or the printer's.
    const std::string& page = attributes.pageDeliveryDefault;
    if (page.ends_with("-face-up")) return {PaperDelivery::FaceUp, "page-delivery-default=" + page};
    if (page.ends_with("-face-down"))
        return {PaperDelivery::FaceDown, "page-delivery-default=" + page};
    const std::string& bin = attributes.outputBinDefault;
    if (const PaperDelivery side = ofBin(bin); side != PaperDelivery::Unknown)
        return {side, "output-bin-default=" + bin};
    if (!bin.empty())
        if (const Delivery tray = ofTray(trayOf(attributes, bin));
            tray.delivery != PaperDelivery::Unknown)
            return tray;
    // With no default bin, one bin alone is the one every job goes to.
    if (attributes.outputBinSupported.size() == 1) {
        const std::string& only = attributes.outputBinSupported.front();
        if (const PaperDelivery side = ofBin(only); side != PaperDelivery::Unknown)
            return {side, "output-bin-supported=" + only};
        if (attributes.outputTrays.size() == 1)
            if (const Delivery tray = ofTray(attributes.outputTrays.front());
                tray.delivery != PaperDelivery::Unknown)
                return tray;
    }
    return {};
}

}  // namespace morvane::paper_delivery
