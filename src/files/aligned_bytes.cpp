/*
 * Each object owns one private anonymous mapping, made in the constructor and unmapped in the
 * destructor.
 */
#include "files/aligned_bytes.hpp"

#include <sys/mman.h>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"

namespace morvane {

AlignedBytes::AlignedBytes(std::size_t size) : size_(roundedUp(size)) {
    void* const mapped =
        ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not as a null pointer.
    if (mapped == MAP_FAILED) raiseError(error::kOutOfMemory);
    data_ = static_cast<std::uint8_t*>(mapped);
}

AlignedBytes::~AlignedBytes() { ::munmap(data_, size_); }

}  // namespace morvane
