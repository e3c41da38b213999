#pragma once
// Bytes for a table of test cases, made the first time a test asks for them. A parameterised
// table is built in every test process as the tests register, yet each process runs one case:
// large documents made there would be made again in every one of them. Copies share what is
// made, so a document used by several cases is made once.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "split_fixture.hpp"

namespace morvane::testing {

class LazyBytes {
public:
    LazyBytes() : LazyBytes(std::string()) {}
    LazyBytes(const char* text) : LazyBytes(std::string(text)) {}
    LazyBytes(std::string bytes) : shared_(std::make_shared<Shared>()) {
        shared_->bytes = std::move(bytes);
    }
    explicit LazyBytes(std::function<std::string()> make) : shared_(std::make_shared<Shared>()) {
        shared_->make = std::move(make);
    }

    const std::string& bytes() const {
        Shared& shared = *shared_;
        std::call_once(shared.once, [&shared] {
            if (shared.make) shared.bytes = std::exchange(shared.make, nullptr)();
        });
        return shared.bytes;
    }
    operator const std::string&() const { return bytes(); }

private:
    struct Shared {
        std::once_flag once;
        std::function<std::string()> make;
        std::string bytes;
    };
    std::shared_ptr<Shared> shared_;
};

// randomDocument, made when first used.
inline LazyBytes lazyRandomDocument(std::size_t size, std::size_t shortestPage,
                                    std::size_t longestPage, unsigned seed) {
    return LazyBytes([=] { return randomDocument(size, shortestPage, longestPage, seed); });
}

// `count` copies of one byte, made when first used.
inline LazyBytes lazyRun(std::size_t count, char byte) {
    return LazyBytes([=] { return std::string(count, byte); });
}

}  // namespace morvane::testing
