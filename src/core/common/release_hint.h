// A reader's word that it is done with the first bytes of its input.
//
// Pictures are read from a mapping of their file (see MappedFile). A reader that walks its
// file front to back says, now and then, below which byte it will not look again; the mapping
// gives those pages back, so a large picture is not held twice (file and pixels) while it is
// decoded. The hint is advice: touching a page again only reads it from the file once more,
// so a hint that comes too early costs time, never a wrong picture. Input that is not a
// mapping (the clipboard, tests, fuzzing) gets an empty hint that does nothing.
#pragma once

#include <cstdint>

namespace vistarel::common {

class ReleaseHint {
public:
    using Function = void (*)(void* owner, const uint8_t* below) noexcept;

    constexpr ReleaseHint() = default;
    constexpr ReleaseHint(Function function, void* owner) : function_(function), owner_(owner) {}

    // The input's bytes before `below` will not be read again.
    void operator()(const uint8_t* below) const noexcept {
        if (function_) function_(owner_, below);
    }
    explicit operator bool() const noexcept { return function_ != nullptr; }

private:
    Function function_ = nullptr;
    void* owner_ = nullptr;
};

}  // namespace vistarel::common
