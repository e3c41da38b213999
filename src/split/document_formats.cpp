#include "split/document_formats.hpp"

#include "split/page_splitter.hpp"

namespace morvane {

Splitter splitterFor(DocumentFormat format) noexcept {
    switch (format) {
        case DocumentFormat::FormFeed: return splitPages;
    }
    return splitPages;
}

}  // namespace morvane
