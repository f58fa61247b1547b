/*
 * Picks a named colour's light or dark hex value from a table indexed by the enum's number, so a
 * new colour needs its row at the same position.
 */
#include "app/design/SystemColors.h"

namespace {
struct Pair {
    uint32_t light, dark;
};
// In the order of SystemColor.
constexpr Pair Table[] = {
    {0xFF3B30, 0xFF453A}, {0xFF9500, 0xFF9F0A}, {0xFFCC00, 0xFFD60A}, {0x34C759, 0x30D158}, {0x00C7BE, 0x66D4CF},
    {0x30B0C7, 0x40C8E0}, {0x32ADE6, 0x64D2FF}, {0x007AFF, 0x0A84FF}, {0x5856D6, 0x5E5CE6}, {0xAF52DE, 0xBF5AF2},
    {0xFF2D55, 0xFF375F}, {0xA2845E, 0xAC8E68}, {0x8E8E93, 0x8E8E93},
};
// Checks the row count only, not the order, and relies on gray staying last.
static_assert(std::size(Table) == size_t(SystemColor::gray) + 1);
}  // namespace

Color systemColor(SystemColor color, ColorScheme scheme) {
    const Pair& pair = Table[size_t(color)];
    return Color::hex(scheme == ColorScheme::dark ? pair.dark : pair.light);
}
