// SPDX-License-Identifier: MIT
// The diffusion pass eight columns at a time, through one small set of vector helpers per vector
// unit it knows (SSE2, NEON); docs/design.md tells its rule and preconditions ("The pass and
// its carried rows").

#include "Wavefront.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if !defined(ARDELUME_SCALAR_PASS) && defined(__SSE2__)
#define ARDELUME_WAVEFRONT 1
#define ARDELUME_WAVEFRONT_SSE2 1
#include <emmintrin.h>
#elif !defined(ARDELUME_SCALAR_PASS) && defined(__aarch64__)
#define ARDELUME_WAVEFRONT 1
#define ARDELUME_WAVEFRONT_NEON 1
#include <arm_neon.h>
#endif

// The vector helpers, one set per vector unit: the pass below uses only these.
#if defined(ARDELUME_WAVEFRONT_SSE2)
namespace {
// Eight 16-bit lanes, and the same sixteen bytes seen as bytes.
using TLanes = __m128i;
using TBytes = __m128i;

TLanes Zero() { return _mm_setzero_si128(); }
TLanes Splat(std::int16_t v) { return _mm_set1_epi16(v); }
TLanes Add(TLanes a, TLanes b) { return _mm_add_epi16(a, b); }
TLanes Sub(TLanes a, TLanes b) { return _mm_sub_epi16(a, b); }
TLanes And(TLanes a, TLanes b) { return _mm_and_si128(a, b); }
TLanes Or(TLanes a, TLanes b) { return _mm_or_si128(a, b); }
// v where mask is clear, 0 where it is set.
TLanes AndNot(TLanes mask, TLanes v) { return _mm_andnot_si128(mask, v); }
TLanes Min(TLanes a, TLanes b) { return _mm_min_epi16(a, b); }
TLanes Max(TLanes a, TLanes b) { return _mm_max_epi16(a, b); }
// All ones in the lanes where a > b, as signed values.
TLanes GreaterThan(TLanes a, TLanes b) { return _mm_cmpgt_epi16(a, b); }
template <int N> TLanes ShiftLeft(TLanes v) { return _mm_slli_epi16(v, N); }
// Copies of each lane's top bit: all ones where it is set.
TLanes TopBitMask(TLanes v) { return _mm_srai_epi16(v, 15); }
// Lane j gets lane j - N, the first N lanes 0.
template <int N> TLanes LanesUp(TLanes v) { return _mm_slli_si128(v, 2 * N); }
// Lane j gets lane j + N, the last N lanes 0.
template <int N> TLanes LanesDown(TLanes v) { return _mm_srli_si128(v, 2 * N); }
// sum / 12 for sums up to 12 * MaxHeat: the high half of sum * 43691, shifted right by 3,
// which is sum * ceil(2^19 / 12) >> 19.
TLanes DivideBy12(TLanes sum)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(43691))), 3);
}

// Lanes 0, 8, 1, 9, 2, 10, 3, 11 of a and b taken as one row of sixteen, and so on for
// 32- and 64-bit pairs of lanes; High takes the upper halves.
TLanes InterleaveLow16(TLanes a, TLanes b) { return _mm_unpacklo_epi16(a, b); }
TLanes InterleaveHigh16(TLanes a, TLanes b) { return _mm_unpackhi_epi16(a, b); }
TLanes InterleaveLow32(TLanes a, TLanes b) { return _mm_unpacklo_epi32(a, b); }
TLanes InterleaveHigh32(TLanes a, TLanes b) { return _mm_unpackhi_epi32(a, b); }
TLanes InterleaveLow64(TLanes a, TLanes b) { return _mm_unpacklo_epi64(a, b); }
TLanes InterleaveHigh64(TLanes a, TLanes b) { return _mm_unpackhi_epi64(a, b); }

// Eight heat values from p, one per lane: eight bytes, each widened to its lane.
TLanes LoadHeat(const THeatValue* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
TLanes Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(std::int16_t* p, TLanes v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Four pixel words, the lanes taken in pairs.
TLanes LoadWords(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void StoreWords(std::uint32_t* p, TLanes v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
TBytes LoadBytes(const std::uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// For masks whose lanes are all ones or all zeros: whether any lane, or every lane, is set,
// and bit j set for each set lane j.
bool AnyLane(TLanes mask) { return _mm_movemask_epi8(mask) != 0; }
bool EveryLane(TLanes mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
std::uint8_t LaneBits(TLanes mask) { return static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(mask, mask))); }
// Bit k set for each byte k of the sixteen whose bit `bit` is set: shifting that bit to the
// top of its byte lets movemask collect it.
std::uint16_t ByteBits(TBytes bytes, int bit)
{
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7 - bit)));
}
} // namespace
#elif defined(ARDELUME_WAVEFRONT_NEON)
namespace {
using TLanes = int16x8_t;
using TBytes = uint8x16_t;

TLanes Zero() { return vdupq_n_s16(0); }
TLanes Splat(std::int16_t v) { return vdupq_n_s16(v); }
TLanes Add(TLanes a, TLanes b) { return vaddq_s16(a, b); }
TLanes Sub(TLanes a, TLanes b) { return vsubq_s16(a, b); }
TLanes And(TLanes a, TLanes b) { return vandq_s16(a, b); }
TLanes Or(TLanes a, TLanes b) { return vorrq_s16(a, b); }
TLanes AndNot(TLanes mask, TLanes v) { return vbicq_s16(v, mask); }
TLanes Min(TLanes a, TLanes b) { return vminq_s16(a, b); }
TLanes Max(TLanes a, TLanes b) { return vmaxq_s16(a, b); }
TLanes GreaterThan(TLanes a, TLanes b) { return vreinterpretq_s16_u16(vcgtq_s16(a, b)); }
template <int N> TLanes ShiftLeft(TLanes v) { return vshlq_n_s16(v, N); }
TLanes TopBitMask(TLanes v) { return vshrq_n_s16(v, 15); }
// Lane j of (0..0, v) from lane 8 - N on, and of (v, 0..0) from lane N on.
template <int N> TLanes LanesUp(TLanes v) { return vextq_s16(vdupq_n_s16(0), v, 8 - N); }
template <int N> TLanes LanesDown(TLanes v) { return vextq_s16(v, vdupq_n_s16(0), N); }
// sum / 12 for sums up to 12 * MaxHeat: the doubled high half of sum * 2731, which is
// sum * ceil(2^15 / 12) >> 15.
TLanes DivideBy12(TLanes sum) { return vqdmulhq_n_s16(sum, 2731); }

TLanes InterleaveLow16(TLanes a, TLanes b) { return vzip1q_s16(a, b); }
TLanes InterleaveHigh16(TLanes a, TLanes b) { return vzip2q_s16(a, b); }
TLanes InterleaveLow32(TLanes a, TLanes b)
{
    return vreinterpretq_s16_s32(vzip1q_s32(vreinterpretq_s32_s16(a), vreinterpretq_s32_s16(b)));
}
TLanes InterleaveHigh32(TLanes a, TLanes b)
{
    return vreinterpretq_s16_s32(vzip2q_s32(vreinterpretq_s32_s16(a), vreinterpretq_s32_s16(b)));
}
TLanes InterleaveLow64(TLanes a, TLanes b)
{
    return vreinterpretq_s16_s64(vzip1q_s64(vreinterpretq_s64_s16(a), vreinterpretq_s64_s16(b)));
}
TLanes InterleaveHigh64(TLanes a, TLanes b)
{
    return vreinterpretq_s16_s64(vzip2q_s64(vreinterpretq_s64_s16(a), vreinterpretq_s64_s16(b)));
}

TLanes LoadHeat(const THeatValue* p) { return vreinterpretq_s16_u16(vmovl_u8(vld1_u8(p))); }
TLanes Load(const std::int16_t* p) { return vld1q_s16(p); }
void Store(std::int16_t* p, TLanes v) { vst1q_s16(p, v); }
TLanes LoadWords(const std::uint32_t* p) { return vreinterpretq_s16_u32(vld1q_u32(p)); }
void StoreWords(std::uint32_t* p, TLanes v) { vst1q_u32(p, vreinterpretq_u32_s16(v)); }
TBytes LoadBytes(const std::uint8_t* p) { return vld1q_u8(p); }

// NEON has no movemask: the largest or smallest lane answers "any" and "every", and the
// set bits of a lane's place, added across the vector, make the mask.
bool AnyLane(TLanes mask) { return vmaxvq_u16(vreinterpretq_u16_s16(mask)) != 0; }
bool EveryLane(TLanes mask) { return vminvq_u16(vreinterpretq_u16_s16(mask)) == 0xFFFF; }
std::uint8_t LaneBits(TLanes mask)
{
    constexpr uint16x8_t place { 1, 2, 4, 8, 16, 32, 64, 128 };
    return static_cast<std::uint8_t>(vaddvq_u16(vandq_u16(vreinterpretq_u16_s16(mask), place)));
}
// Bit `bit` of each byte moved to bit 0, then to bit k % 8 of byte k; the sums of each
// half's bytes are the low and high byte of the mask.
std::uint16_t ByteBits(TBytes bytes, int bit)
{
    constexpr int8_t places[16] { 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7 };
    const uint8x16_t ones = vandq_u8(vshlq_u8(bytes, vdupq_n_s8(static_cast<std::int8_t>(-bit))), vdupq_n_u8(1));
    const uint8x16_t placed = vshlq_u8(ones, vld1q_s8(places));
    return static_cast<std::uint16_t>(vaddv_u8(vget_low_u8(placed)) | vaddv_u8(vget_high_u8(placed)) << 8);
}
} // namespace
#endif

#if defined(ARDELUME_WAVEFRONT)
namespace {
constexpr int Lanes = 8;
constexpr int Skew = 2; // rows between neighbouring lanes
constexpr int Reach = Skew * (Lanes - 1); // 14 rows between the first and the last lane
constexpr int History = 4; // steps of past values a step reads
constexpr int Lookahead = 4; // steps of unchanged values a step reads ahead
// Steps of a block: rows up to 2..520 in lane 0, plus the skew, the history and the
// lookahead, rounded up to whole 8 x 8 transposes with one transpose to spare.
constexpr int MaxSteps = ((PassLast + 1 + Reach + History + Lookahead + Lanes - 1) / Lanes + 1) * Lanes;
// A cold chunk between two runs is longer than the skew, so that no cell is processed by
// both runs, and what either reads of the other's rows is by then final or not yet changed.
static_assert(TRowRange::ChunkRows > Reach);
// Groups of eight rows start on a multiple of eight, so that each lies within a chunk.
static_assert(TRowRange::ChunkRows % Lanes == 0);

// Both units' DivideBy12 are a multiply and a shift; they agree with division by 12 for
// every sum of twelve values within 0..MaxHeat.
constexpr bool DividesBy12(std::uint32_t multiplier, int shift)
{
    for (std::uint32_t sum = 0; sum <= 12 * MaxHeat; ++sum)
        if ((sum * multiplier) >> shift != sum / 12)
            return false;
    return true;
}
static_assert(DividesBy12(43691, 19) && DividesBy12(2731, 15));

// For each step, which lanes are on a row the pass processes: the first and last steps of
// a block also reach rows above and below those.
constexpr int ValidFirstStep = PassFirstRow - History - Reach - Lanes;
constexpr int ValidSteps = PassLast + 2 * (History + Reach + Lanes);
struct TValidRows {
    alignas(16) std::int16_t Masks[ValidSteps][Lanes];

    constexpr TValidRows()
        : Masks {}
    {
        for (int i = 0; i < ValidSteps; ++i)
            for (int j = 0; j < Lanes; ++j) {
                const int y = ValidFirstStep + i - Skew * j;
                Masks[i][j] = y >= PassFirstRow && y <= PassLast ? -1 : 0;
            }
    }
};
constexpr TValidRows ValidRows;

TLanes ValidAt(int t) { return Load(ValidRows.Masks[t - ValidFirstStep]); }

// The pixel word the colour table holds for heat v in 0..MaxHeat, computed: red rises over
// 1..32, green over 33..64 (with the 1 that green's carry leaves in blue), blue over
// 65..96, then white.
constexpr std::uint32_t TablePixel(int v)
{
    const auto ramp = [](int x) { return static_cast<std::uint32_t>(x < 0 ? 0 : x > 252 ? 252 : x); };
    const std::uint32_t red = ramp(8 * v - 4);
    const std::uint32_t green = ramp(8 * v - 260);
    const std::uint32_t blue = v > 64 ? ramp(8 * v - 516) : v > 32 ? 1 : 0;
    return TDrawingSurface::Black | red << 16 | green << 8 | blue;
}

bool TableAsComputed(const std::uint32_t* shown)
{
    for (int v = 0; v <= MaxHeat; ++v)
        if (shown[v] != TablePixel(v))
            return false;
    return true;
}

// Eight pixels of one row from eight heat values, by TablePixel's formula: words 0..3 in
// low, 4..7 in high.
[[gnu::always_inline]] inline void RowPixels(TLanes v, TLanes& low, TLanes& high)
{
    const TLanes zero = Zero();
    const TLanes top = Splat(252);
    const TLanes v8 = ShiftLeft<3>(v);
    const TLanes red = Max(Min(Sub(v8, Splat(4)), top), zero);
    const TLanes green = Max(Min(Sub(v8, Splat(260)), top), zero);
    const TLanes carry = And(GreaterThan(v, Splat(32)), Splat(1));
    const TLanes blue = Max(Min(Sub(v8, Splat(516)), top), carry);
    const TLanes greenBlue = Or(ShiftLeft<8>(green), blue);
    const TLanes alphaRed = Or(red, Splat(static_cast<std::int16_t>(0xFF00)));
    low = InterleaveLow16(greenBlue, alphaRed);
    high = InterleaveHigh16(greenBlue, alphaRed);
}

// Transposes eight vectors of eight lanes in place: lane k of vector j becomes lane j of
// vector k. Inlined always, so that the vectors stay in registers.
[[gnu::always_inline]] inline void Transpose(TLanes (&v)[Lanes])
{
    const TLanes a0 = InterleaveLow16(v[0], v[1]), a1 = InterleaveHigh16(v[0], v[1]);
    const TLanes a2 = InterleaveLow16(v[2], v[3]), a3 = InterleaveHigh16(v[2], v[3]);
    const TLanes a4 = InterleaveLow16(v[4], v[5]), a5 = InterleaveHigh16(v[4], v[5]);
    const TLanes a6 = InterleaveLow16(v[6], v[7]), a7 = InterleaveHigh16(v[6], v[7]);
    const TLanes b0 = InterleaveLow32(a0, a2), b1 = InterleaveHigh32(a0, a2);
    const TLanes b2 = InterleaveLow32(a1, a3), b3 = InterleaveHigh32(a1, a3);
    const TLanes b4 = InterleaveLow32(a4, a6), b5 = InterleaveHigh32(a4, a6);
    const TLanes b6 = InterleaveLow32(a5, a7), b7 = InterleaveHigh32(a5, a7);
    v[0] = InterleaveLow64(b0, b4);
    v[1] = InterleaveHigh64(b0, b4);
    v[2] = InterleaveLow64(b1, b5);
    v[3] = InterleaveHigh64(b1, b5);
    v[4] = InterleaveLow64(b2, b6);
    v[5] = InterleaveHigh64(b2, b6);
    v[6] = InterleaveLow64(b3, b7);
    v[7] = InterleaveHigh64(b3, b7);
}

// A block of eight neighbouring columns, with each column's carried rows as the block
// found them (a column with none has Top past Bottom). DiffuseBlock fills every member;
// they have no initializers because zeroing them first costs a cold pass half its time.
struct TBlock {
    int X0;
    THeatValue* Columns[Lanes];
    int Tops[Lanes];
    int Bottoms[Lanes];
    std::uint64_t Chunks[Lanes];
};

// The chunks of a block's columns that a pass leaves possibly hot: Kept for each column,
// and Drawn for each chunk, with bit j set if column j drew in it.
struct TNewChunks {
    std::uint64_t Kept[Lanes] {};
    alignas(16) std::uint8_t Drawn[48] {};
};
static_assert(sizeof TNewChunks::Drawn >= (PassLast / TRowRange::ChunkRows + 16) / 16 * 16);

// What the pass draws on, read once per pass.
struct TTarget {
    TDrawingSurface& Surface;
    std::uint32_t* Pixels;
    TPixelRect Clip;
};

// One run of a block: rows that are processed in some column, with the rows just above and
// below the run cold in every column.
struct TRun {
    int Tops[Lanes] {}; // each column's rows in the run; none where Top > Bottom
    int Bottoms[Lanes] {};
    int Ylo { 0 }; // the first and last row processed in any column
    int Yhi { 0 };
    int Base { 0 }; // the step at index 0 of the buffers; steps before Ylo only supply history
    int Last { 0 }; // the last step that can hold a hot cell
    int Steps { 0 }; // steps loaded, in whole transposes

    // The rows of chunks top..bottom (a run of hot chunks) that the block processes; false
    // if there are none.
    bool Plan(const TBlock& block, int top, int bottom)
    {
        Ylo = PassLast + 1;
        Yhi = PassFirstRow - 1;
        for (int j = 0; j < Lanes; ++j) {
            Tops[j] = std::max(block.Tops[j], top);
            Bottoms[j] = std::min(block.Bottoms[j], bottom);
            if (Tops[j] <= Bottoms[j]) {
                Ylo = std::min(Ylo, Tops[j]);
                Yhi = std::max(Yhi, Bottoms[j]);
            }
        }
        if (Ylo > Yhi)
            return false;
        Base = Ylo - History;
        Last = Yhi + Reach;
        Steps = ((Last + Lookahead - Base + 1 + Lanes - 1) / Lanes + 1) * Lanes;
        return true;
    }
};

// A run's values, first step by step and then column by column. Stepwise, lane j of
// Cells[i] is cell (x0 + j, Base + i - 2j). Rows outside the field read neighbouring
// columns' cells, which is harmless: such a row is never hot, and no hot cell reads it.
struct TRunCells {
    alignas(16) TLanes Cells[MaxSteps];
    // What the columns beside the block add to each step.
    alignas(16) TLanes Edge[MaxSteps];
    // Column j's row y is ByColumn[j][y - Base + Reach]; the top bit of each value marks a
    // cell that was processed and is to be drawn.
    alignas(16) std::int16_t ByColumn[Lanes][MaxSteps + Reach + Lanes];

    const std::int16_t* Column(int j, const TRun& run) const { return ByColumn[j] + Reach - run.Base; }
};

// Loads the run's cells step by step, and the edge terms: the three cells of column x0 - 1
// and the one of x0 - 2 next to lane 0 (already final), column x0 - 1's cell two rows up
// next to lane 1, and the unchanged cells of columns x0 + 8 and x0 + 9 next to lanes 6 and 7.
void LoadAndTranspose(const THeatField& heat, const TBlock& block, const TRun& run, TRunCells& cells)
{
    const THeatValue* const left2 = heat[block.X0 - 2];
    const THeatValue* const left1 = heat[block.X0 - 1];
    const THeatValue* const right1 = heat[block.X0 + Lanes];
    const THeatValue* const right2 = heat[block.X0 + Lanes + 1];
    // Copies, because the vector stores below may alias anything in memory.
    const int base = run.Base, steps = run.Steps;
    const THeatValue* columns[Lanes];
    std::copy_n(block.Columns, Lanes, columns);
    for (int i = 0; i < steps; i += Lanes) {
        const int t = base + i;
        TLanes v[Lanes];
        for (int j = 0; j < Lanes; ++j)
            v[j] = LoadHeat(columns[j] + t - Skew * j);
        Transpose(v);
        for (int k = 0; k < Lanes; ++k)
            cells.Cells[i + k] = v[k];

        TLanes e[Lanes] = {
            Add(Add(LoadHeat(left1 + t - 1), LoadHeat(left1 + t)), Add(LoadHeat(left1 + t + 1), LoadHeat(left2 + t))),
            LoadHeat(left1 + t - 2),
            Zero(),
            Zero(),
            Zero(),
            Zero(),
            LoadHeat(right1 + t - Reach + Skew),
            Add(Add(LoadHeat(right1 + t - Reach - 1), LoadHeat(right1 + t - Reach)),
                Add(LoadHeat(right1 + t - Reach + 1), LoadHeat(right2 + t - Reach))),
        };
        Transpose(e);
        for (int k = 0; k < Lanes; ++k)
            cells.Edge[i + k] = e[k];
    }
}

// Steps the wavefront over the run. Eight neighbouring columns x0 .. x0 + 7 share one vector,
// a 16-bit lane each (the field's bytes widened as they load, so that sums of twelve fit); at
// step t, lane j works on row t - 2j:
//
//              lane   0     1     2     3    ...    7
//     step t        t     t-2   t-4   t-6         t-14
//     step t+1      t+1   t-1   t-3   t-5         t-13
//
// When lane j reaches row y, lane j - 1 has finished row y + 1 (the lowest left cell of the
// diamond) and lane j - 2 row y, while lanes j + 1 and j + 2 have not yet reached rows y - 1
// and y: every step computes eight cells with the cell-by-cell sweep's results. The cells of
// columns x0 - 2, x0 - 1, x0 + 8 and x0 + 9 come in as one edge term per step. Step t replaces
// its own entry, which no later step reads, with the new values and the drawing mark, so the
// buffer stays small enough for the fastest cache.
void Sweep(const TRun& run, TRunCells& cells)
{
    const TLanes three = Splat(3);
    const TLanes mark = Splat(static_cast<std::int16_t>(0x8000));
    TLanes* const c = cells.Cells;
    const TLanes* const edge = cells.Edge;
    const int base = run.Base, last = run.Last;
    TLanes v1 = c[History - 1], v2 = c[History - 2], v3 = c[History - 3], v4 = c[History - 4];
    for (int t = run.Ylo; t <= last; ++t) {
        const int i = t - base;
        // The unchanged part of each lane's sum: its own two cells below, three cells of
        // the lane to its right and one of the lane after that, and the edge term.
        const TLanes below = Add(c[i + 1], c[i + 2]);
        const TLanes right = Add(below, c[i + 3]);
        const TLanes fixed = Add(Add(below, edge[i]), Add(LanesDown<1>(right), LanesDown<2>(c[i + 4])));

        // The part this pass has changed: the lane's own two cells above, and three cells
        // of the lane to its left and one of the lane before that.
        const TLanes earlier = Add(Add(fixed, v2), Add(LanesUp<1>(Add(v2, v3)), LanesUp<2>(v4)));
        const TLanes sum = Add(Add(earlier, v1), LanesUp<1>(v1));

        // Rows outside a lane's carried range but inside 2..520 hold no hot cell, so the
        // only rows the test must rule out are those the pass never processes.
        const TLanes hot = And(GreaterThan(c[i], three), ValidAt(t));
        const TLanes value = Or(And(hot, DivideBy12(sum)), AndNot(hot, c[i]));
        c[i] = Or(value, And(hot, mark));
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = value;
    }
}

// Turns the run back into columns and stores each column's processed rows into the field.
void StoreHeat(const TBlock& block, const TRun& run, TRunCells& cells)
{
    const int steps = run.Steps;
    for (int i = 0; i < steps; i += Lanes) {
        TLanes v[Lanes];
        for (int k = 0; k < Lanes; ++k)
            v[k] = cells.Cells[i + k];
        Transpose(v);
        // Lane k of lane j's vector is row Base + i + k - 2j.
        for (int j = 0; j < Lanes; ++j)
            Store(&cells.ByColumn[j][i - Skew * j + Reach], v[j]);
    }
    for (int j = 0; j < Lanes; ++j) {
        const std::int16_t* const from = cells.Column(j, run);
        THeatValue* const col = block.Columns[j];
        const int bottom = run.Bottoms[j];
        for (int y = run.Tops[j]; y <= bottom; ++y)
            col[y] = static_cast<THeatValue>(from[y] & 0x7FFF);
    }
}

// Draws the run's processed cells, row by row and eight columns at a time, and records in
// which chunks each column drew. Cells that were not processed keep their pixel: the word
// is read and written back unchanged, which no one can tell from not writing it. Blocks
// that the clip rectangle cuts are drawn cell by cell.
void DrawRows(
    const TBlock& block, const TRun& run, const TRunCells& cells, const TTarget& target, TNewChunks& newChunks)
{
    const TPixelRect clip = target.Clip;
    std::uint32_t* const pixels = target.Pixels;
    const int x0 = block.X0;
    const int shownTop = std::max(run.Ylo, clip.Top);
    const int shownBottom = std::min(run.Yhi, clip.Bottom - 1);
    const bool wholeBlockShown = x0 >= clip.Left && x0 + Lanes <= clip.Right;
    if (x0 >= clip.Right || x0 + Lanes <= clip.Left)
        return;
    target.Surface.AddDamage({ std::max(x0, clip.Left), shownTop, std::min(x0 + Lanes, clip.Right), shownBottom + 1 });

    const std::int16_t* columns[Lanes];
    for (int j = 0; j < Lanes; ++j)
        columns[j] = cells.Column(j, run);
    TLanes chunkDrawn = Zero();
    const TLanes mark = Splat(static_cast<std::int16_t>(0x8000));
    for (int y0 = shownTop / Lanes * Lanes; y0 <= shownBottom; y0 += Lanes) {
        TLanes v[Lanes];
        for (int j = 0; j < Lanes; ++j)
            v[j] = Load(columns[j] + y0);
        Transpose(v);
        const int rows = std::min(Lanes, shownBottom - y0 + 1);
        for (int k = std::max(0, shownTop - y0); k < rows; ++k) {
            std::uint32_t* const line = pixels + (y0 + k) * TDrawingSurface::Width + x0;
            const TLanes drawn = TopBitMask(v[k]);
            chunkDrawn = Or(chunkDrawn, drawn);
            if (!AnyLane(drawn))
                continue;
            TLanes low, high;
            RowPixels(AndNot(mark, v[k]), low, high);
            if (wholeBlockShown && EveryLane(drawn)) {
                StoreWords(line, low);
                StoreWords(line + 4, high);
            } else if (wholeBlockShown) {
                const TLanes drawnLow = InterleaveLow16(drawn, drawn);
                const TLanes drawnHigh = InterleaveHigh16(drawn, drawn);
                StoreWords(line, Or(And(drawnLow, low), AndNot(drawnLow, LoadWords(line))));
                StoreWords(line + 4, Or(And(drawnHigh, high), AndNot(drawnHigh, LoadWords(line + 4))));
            } else {
                alignas(16) std::uint32_t words[Lanes];
                StoreWords(words, low);
                StoreWords(words + 4, high);
                const std::uint8_t marks = LaneBits(drawn);
                for (int j = 0; j < Lanes; ++j)
                    if ((marks >> j & 1) && x0 + j >= clip.Left && x0 + j < clip.Right)
                        line[j] = words[j];
            }
        }
        if ((y0 + Lanes) % TRowRange::ChunkRows == 0 || y0 + Lanes > shownBottom) {
            newChunks.Drawn[y0 / TRowRange::ChunkRows] |= LaneBits(chunkDrawn);
            chunkDrawn = Zero();
        }
    }
}

// A chunk can hold hot cells after the pass only if it held some before, and those were
// all drawn. Where the clip hides rows of the block, the drawing cannot tell, so the run's
// chunks are kept as they were; row 520, which is never shown, keeps its chunk if it was
// hot.
void KeepChunks(const TBlock& block, const TRun& run, const TPixelRect& clip, TNewChunks& newChunks)
{
    const bool everyRowShown = block.X0 >= clip.Left && block.X0 + Lanes <= clip.Right && clip.Top <= run.Ylo
        && clip.Bottom > std::min(run.Yhi, DrawSize - 1);
    for (int j = 0; j < Lanes; ++j) {
        if (run.Tops[j] > run.Bottoms[j])
            continue;
        if (!everyRowShown)
            newChunks.Kept[j] |= block.Chunks[j] & TRowRange::ChunksOf(run.Tops[j], run.Bottoms[j]);
        else if (run.Bottoms[j] >= DrawSize)
            newChunks.Kept[j] |= std::uint64_t { 1 } << (DrawSize / TRowRange::ChunkRows);
    }
}

void DiffuseRun(
    THeatField& heat, const TBlock& block, int top, int bottom, const TTarget& target, TNewChunks& newChunks)
{
    TRun run;
    if (!run.Plan(block, top, bottom))
        return;
    TRunCells cells;
    LoadAndTranspose(heat, block, run, cells);
    Sweep(run, cells);
    StoreHeat(block, run, cells);
    DrawRows(block, run, cells, target, newChunks);
    KeepChunks(block, run, target.Clip, newChunks);
}

// Columns x0 .. x0 + 7, with their carried rows in rows[0..7].
void DiffuseBlock(THeatField& heat, int x0, TRowRange* rows, const TTarget& target)
{
    TBlock block;
    block.X0 = x0;
    std::uint64_t chunks = 0;
    for (int j = 0; j < Lanes; ++j) {
        block.Columns[j] = heat[x0 + j];
        rows[j].Tighten(block.Columns[j]);
        // An empty range tests every row as outside it.
        block.Tops[j] = rows[j].IsEmpty() ? PassLast + 1 : rows[j].Top;
        block.Bottoms[j] = rows[j].IsEmpty() ? PassFirstRow - 1 : rows[j].Bottom;
        block.Chunks[j] = rows[j].Chunks;
        if (!rows[j].IsEmpty())
            chunks |= rows[j].Chunks & TRowRange::ChunksOf(rows[j].Top, rows[j].Bottom);
    }
    if (chunks == 0)
        return;

    TNewChunks newChunks;
    while (chunks != 0) {
        const int first = std::countr_zero(chunks);
        const int end = first + std::countr_one(chunks >> first); // the first cold chunk after it
        chunks &= ~std::uint64_t { 0 } << end;
        DiffuseRun(heat, block, first * TRowRange::ChunkRows, end * TRowRange::ChunkRows - 1, target, newChunks);
    }
    // Drawn holds a bit per column for each chunk; column j's chunks are bit j of every
    // byte, collected sixteen chunks at a time.
    for (int j = 0; j < Lanes; ++j) {
        std::uint64_t drawn = 0;
        for (int c = 0; c < PassLast / TRowRange::ChunkRows + 1; c += 16)
            drawn |= static_cast<std::uint64_t>(ByteBits(LoadBytes(newChunks.Drawn + c), j)) << c;
        rows[j].Chunks = newChunks.Kept[j] | drawn;
    }
}
} // namespace
#endif

int DiffuseWavefront(
    THeatField& heat, THotRows& hotRows, bool heatInRange, const std::uint32_t* shown, TDrawingSurface& surface)
{
#if defined(ARDELUME_WAVEFRONT)
    if (!heatInRange || !TableAsComputed(shown))
        return 0;
    const TTarget target { surface, surface.Bits(), surface.ClipRect() };
    int x = 0;
    for (; x + Lanes <= PassLast; x += Lanes)
        DiffuseBlock(heat, x, &hotRows[x], target);
    return x;
#else
    (void)heat, (void)hotRows, (void)heatInRange, (void)shown, (void)surface;
    return 0;
#endif
}
