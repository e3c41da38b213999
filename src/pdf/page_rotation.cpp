/*
 * Folds a page's own /Rotate into one turn, without consulting its parents.
 */
#include "pdf/page_rotation.hpp"

namespace morvane {

int rotationOf(QPDFObjectHandle page) {
    QPDFObjectHandle rotate = page.getKey("/Rotate");
    if (!rotate.isInteger()) return 0;
    const long long degrees = rotate.getIntValue();
    if (degrees % 90 != 0) return 0;
    // The remainder keeps its sign, so 360 is added: -90 becomes 270.
    return static_cast<int>(((degrees % 360) + 360) % 360);
}

}  // namespace morvane
