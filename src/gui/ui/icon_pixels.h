#pragma once

#include <cstdint>
#include <span>

namespace kavlo {

// One size of one of the program's icons, drawn at build time.
struct IconPixels {
    const char* name; // "kavlo" or "reveal"
    int size;         // width and height in pixels
    const std::uint32_t* pixels; // premultiplied ARGB, row by row
};

extern const std::span<const IconPixels> kIconPixels;

} // namespace kavlo
