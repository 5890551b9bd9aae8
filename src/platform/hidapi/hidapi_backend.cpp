/*
 * Holds the HID library open for the backend's life and lists its nodes: enumerate walks the
 * library's linked list, keeps each path once and turns the product name into UTF-8 through
 * wideToUtf8, while open hands a device the library opened to the system's makeHandle.
 */
#include "platform/hidapi/hidapi_backend.h"

#include "core/device/unit_text.h"

#include <hidapi.h>

#include <cstdint>
#include <set>
#include <type_traits>

namespace kavlo {

// Every other call checks this: after a failed hid_init, enumerate returns nothing, open returns
// null and the destructor skips hid_exit.
HidapiBackendBase::HidapiBackendBase() : m_initialised(hid_init() == 0) {}

HidapiBackendBase::~HidapiBackendBase()
{
    if (m_initialised)
        hid_exit();
}

std::vector<HidDeviceInfo> HidapiBackendBase::enumerate()
{
    std::vector<HidDeviceInfo> found;
    if (!m_initialised)
        return found;
    hid_device_info* list = hid_enumerate(0, 0);
    std::set<std::string> seen;
    // A node appears once per top-level collection; the program wants each node once.
    for (const hid_device_info* info = list; info; info = info->next) {
        if (!info->path || !seen.insert(info->path).second)
            continue;
        found.push_back({info->path, info->vendor_id, info->product_id, wideToUtf8(info->product_string),
                         plugIdOf(info->path)});
    }
    hid_free_enumeration(list);
    return found;
}

std::unique_ptr<HidHandle> HidapiBackendBase::open(const std::string& path)
{
    if (!m_initialised)
        return nullptr;
    hid_device* device = hid_open_path(path.c_str());
    if (!device)
        return nullptr;
    return makeHandle(device, path);
}

std::string wideToUtf8(const wchar_t* text)
{
    std::string utf8;
    for (; text && *text; ++text) {
        // Through the unsigned type first, so a signed 16-bit wchar_t never sign-extends into a
        // huge code point.
        auto point = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(*text));
        // A UTF-16 pair; with 32-bit characters a surrogate is never half of one.
        if constexpr (sizeof(wchar_t) == 2) {
            const auto low = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[1]));
            if (point >= 0xD800 && point <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                // For example 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
                // and text then steps past the low half too.
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++text;
            }
        }
        appendUtf8(static_cast<char32_t>(point), utf8);
    }
    return utf8;
}

} // namespace kavlo
