// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

/// A heat value, one byte: 0 is cold, stamps write 100..139 and the start band holds 127. The
/// fire keeps it within 0..MaxHeat; TFireModel::WriteHeat keeps a value from outside as
/// written, within 0..255, and takes any other integer modulo 256, as a byte conversion does.
using THeatValue = std::uint8_t;

/// A colour laid out as 0x00BBGGRR: red in the lowest byte. The top byte carries no colour.
using TColourWord = std::uint32_t;

/// The hottest value any operation writes: stamps write 100..139, the start band 127, and
/// an average never exceeds the largest of its cells.
inline constexpr THeatValue MaxHeat = 139;

/// Whether v lies within 0..MaxHeat, the values the fire itself ever holds.
constexpr bool InHeatRange(THeatValue v) { return v <= MaxHeat; }

/// The drawing area is 520 x 520 pixels, one per cell of the field.
inline constexpr int DrawSize = 520;

/// The field's indices run from FieldMin to FieldMax on both axes. The margin of five
/// cells keeps the 12-neighbour average (reach 2) and the ring stamps inside the array.
inline constexpr int FieldMin = -5;
inline constexpr int FieldMax = 525;
inline constexpr int FieldSpan = FieldMax - FieldMin + 1; // 531

/// The last column and row that the diffusion pass processes; both lie one past the drawing area.
inline constexpr int PassLast = 520;
/// The first row the pass processes: rows 0 and 1 never are, so its reach of two rows
/// upwards stays on row 0.
inline constexpr int PassFirstRow = 2;

/// The square heat field, stored x-major: the 531 cells of one column are contiguous and
/// consecutive columns follow one another, so `Heat[x][y]` walks memory in order along y.
struct THeatField {
    std::array<THeatValue, FieldSpan * FieldSpan> Cells {};

    /// Column x, indexed by y from FieldMin to FieldMax.
    THeatValue* operator[](int x) { return Cells.data() + (x - FieldMin) * FieldSpan - FieldMin; }
    const THeatValue* operator[](int x) const { return Cells.data() + (x - FieldMin) * FieldSpan - FieldMin; }

    bool operator==(const THeatField&) const = default;
};

/// Colour table indexed by heat value 0..512; entry 0 stays black.
inline constexpr int PaletteSize = 513;
using TPalette = std::array<TColourWord, PaletteSize>;
