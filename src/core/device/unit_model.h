#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavlo {

// How a unit presents itself on the USB bus. Other products share the ids, so the product string
// must match exactly, letter case included.
inline constexpr std::uint16_t kUnitVendorId = 0x0483;
inline constexpr std::uint16_t kUnitProductId = 0x5750;

enum class UnitModel : std::uint8_t { Calyx, CalyxDuo };

inline constexpr std::string_view modelName(UnitModel model)
{
    return model == UnitModel::CalyxDuo ? "Calyx DUO" : "Calyx";
}

inline constexpr std::optional<UnitModel> recogniseUnit(std::uint16_t vendorId, std::uint16_t productId,
                                                        std::string_view productName)
{
    if (vendorId != kUnitVendorId || productId != kUnitProductId)
        return std::nullopt;
    if (productName == modelName(UnitModel::Calyx))
        return UnitModel::Calyx;
    if (productName == modelName(UnitModel::CalyxDuo))
        return UnitModel::CalyxDuo;
    return std::nullopt;
}

} // namespace kavlo
