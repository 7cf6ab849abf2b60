#include "FireModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Rows 0 and 1 are never processed: the pass starts at row 2, so its reach of two rows
// upwards stays on row 0.
constexpr int FirstRow = 2;

// Twelve-cell sums are at most 12 * 139, far below the range where multiplying by
// ceil(2^19 / 12) and shifting by 19 stops agreeing with division by 12.
constexpr std::uint32_t DivideBy12(std::uint32_t sum) { return (sum * 43691u) >> 19; }
static_assert(DivideBy12(12 * 512 + 11) == 512);

// Narrows a column's carried range to its first and last hot cell; cells at 0..3 at
// either end cannot change in this pass.
void Tighten(const THeatValue* col, TRowRange& rows)
{
    while (rows.Top <= rows.Bottom && col[rows.Top] <= 3)
        ++rows.Top;
    while (rows.Top <= rows.Bottom && col[rows.Bottom] <= 3)
        --rows.Bottom;
}
} // namespace

THeatValue TFireModel::NeighbourAverage(int x, int y) const
{
    const THeatField& h = Heat;
    const THeatValue sum = h[x][y - 1] + h[x - 1][y] + h[x + 1][y] + h[x][y + 1] // distance 1
        + h[x - 1][y + 1] + h[x + 1][y + 1] + h[x - 1][y - 1] + h[x + 1][y - 1] // diagonals
        + h[x - 2][y] + h[x + 2][y] + h[x][y + 2] + h[x][y - 2]; // distance 2
    return sum / 12;
}

// One column with the cells in order, the way the pass is defined. For each cell, the part
// of its twelve-cell sum that the column's own updates cannot change is added up first in
// a loop the compiler vectorises: columns x - 2 .. x + 2 other than x are not written
// while column x is swept, and the cells below (y + 1, y + 2) still hold their old values
// when (x, y) is reached. Only the two cells above carry this pass's new values, so what
// remains is a short serial chain.
void TFireModel::DiffuseColumn(
    int x, TRowRange& rows, std::uint32_t* pixels, const TPixelRect& clip, const std::uint32_t* shown)
{
    THeatValue* const col = Heat[x];
    Tighten(col, rows);
    if (rows.IsEmpty())
        return;
    const THeatValue* const l2 = Heat[x - 2];
    const THeatValue* const l1 = Heat[x - 1];
    const THeatValue* const r1 = Heat[x + 1];
    const THeatValue* const r2 = Heat[x + 2];

    std::array<std::uint32_t, FieldSpan> fixedPart;
    for (int y = rows.Top; y <= rows.Bottom; ++y)
        fixedPart[y] = static_cast<std::uint32_t>(
            l2[y] + l1[y - 1] + l1[y] + l1[y + 1] + r1[y - 1] + r1[y] + r1[y + 1] + r2[y] + col[y + 1] + col[y + 2]);

    // Rows of this column that land on the canvas and inside the clip rectangle.
    const bool columnShown = x >= clip.Left && x < clip.Right;
    const int shownTop = columnShown ? clip.Top : 0;
    const int shownBottom = columnShown ? clip.Bottom : 0;
    std::uint32_t* const columnPixels = pixels + x;
    if (columnShown)
        DrawingSurface().AddDamage({ x, std::max(rows.Top, shownTop), x + 1, std::min(rows.Bottom + 1, shownBottom) });

    std::uint32_t above2 = static_cast<std::uint32_t>(col[rows.Top - 2]);
    std::uint32_t above1 = static_cast<std::uint32_t>(col[rows.Top - 1]);
    for (int y = rows.Top; y <= rows.Bottom; ++y) {
        std::uint32_t value = static_cast<std::uint32_t>(col[y]);
        if (value > 3) {
            value = DivideBy12(fixedPart[y] + above1 + above2);
            col[y] = static_cast<THeatValue>(value);
            if (static_cast<unsigned>(y - shownTop) < static_cast<unsigned>(shownBottom - shownTop))
                columnPixels[y * TDrawingSurface::Width] = shown[value];
        }
        above2 = above1;
        above1 = value;
    }
}

#if defined(__SSE2__)
namespace {
// The vectorised pass sweeps eight neighbouring columns at once, one per 16-bit lane, as
// a wavefront: lane j (column x0 + j) works on row t - 2j at step t. A cell's new value
// needs the new values of the column to its left up to one row below it, and that column
// was two rows ahead one step before, so every input is ready when a lane reaches a cell,
// and every cell to the right is still unchanged. Each step therefore computes eight
// cells with the same results, in effect, as the cell-by-cell sweep.
//
// Heat values lie within 0..MaxHeat, so sums of twelve fit 16 bits, and division by 12 is
// the high half of a multiply by 43691 shifted right by 3 (the same 2^19 reciprocal).
constexpr int Lanes = 8;
constexpr int Skew = 2;
constexpr int Reach = Skew * (Lanes - 1); // 14 rows between the first and the last lane
constexpr int History = 4; // steps of past values a step reads
constexpr int Lookahead = 4; // steps of unchanged values a step reads ahead
// Steps of a block: rows up to 2..520 in lane 0, plus the skew, the history and the
// lookahead, rounded up to whole 8 x 8 transposes with one transpose to spare.
constexpr int MaxSteps = ((PassLast + 1 + Reach + History + Lookahead + Lanes - 1) / Lanes + 1) * Lanes;

// For each step, which lanes are on a row the pass processes (2..520): the first and last
// steps of a block also reach rows above and below those.
constexpr int ValidFirstStep = FirstRow - History - Reach - Lanes;
constexpr int ValidSteps = PassLast + 2 * (History + Reach + Lanes);
struct TValidRows {
    alignas(16) std::int16_t Masks[ValidSteps][Lanes];

    constexpr TValidRows()
        : Masks {}
    {
        for (int i = 0; i < ValidSteps; ++i)
            for (int j = 0; j < Lanes; ++j) {
                const int y = ValidFirstStep + i - Skew * j;
                Masks[i][j] = y >= FirstRow && y <= PassLast ? -1 : 0;
            }
    }
};
constexpr TValidRows ValidRows;

// The pixel word the colour table holds for heat v in 0..MaxHeat, computed: red rises over
// 1..32, green over 33..64 (with the 1 that green's carry leaves in blue), blue over
// 65..96, then white. The pass checks the table against it before relying on it.
constexpr std::uint32_t TablePixel(int v)
{
    const auto ramp = [](int x) { return static_cast<std::uint32_t>(x < 0 ? 0 : x > 252 ? 252 : x); };
    const std::uint32_t red = ramp(8 * v - 4);
    const std::uint32_t green = ramp(8 * v - 260);
    const std::uint32_t blue = v > 64 ? ramp(8 * v - 516) : v > 32 ? 1 : 0;
    return TDrawingSurface::Black | red << 16 | green << 8 | blue;
}

// Transposes eight vectors of eight 16-bit values in place: element k of vector j becomes
// element j of vector k.
inline void Transpose(__m128i (&v)[Lanes])
{
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// Eight pixels of one row from eight heat values (0..MaxHeat), by TablePixel's formula.
inline void RowPixels(__m128i v, __m128i& low, __m128i& high)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(252);
    const __m128i v8 = _mm_slli_epi16(v, 3);
    const __m128i red = _mm_max_epi16(_mm_min_epi16(_mm_sub_epi16(v8, _mm_set1_epi16(4)), top), zero);
    const __m128i green = _mm_max_epi16(_mm_min_epi16(_mm_sub_epi16(v8, _mm_set1_epi16(260)), top), zero);
    const __m128i carry = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(32)), _mm_set1_epi16(1));
    const __m128i blue = _mm_max_epi16(_mm_min_epi16(_mm_sub_epi16(v8, _mm_set1_epi16(516)), top), carry);
    const __m128i greenBlue = _mm_or_si128(_mm_slli_epi16(green, 8), blue);
    const __m128i alphaRed = _mm_or_si128(red, _mm_set1_epi16(static_cast<short>(0xFF00)));
    low = _mm_unpacklo_epi16(greenBlue, alphaRed);
    high = _mm_unpackhi_epi16(greenBlue, alphaRed);
}

// Eight 32-bit heat values from p, as 16-bit lanes.
inline __m128i Load8(const THeatValue* p)
{
    return _mm_packs_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
}
} // namespace

// Columns x0 .. x0 + 7 as one wavefront. Returns false, having changed nothing, if none of
// them holds a hot cell.
bool TFireModel::DiffuseBlock(int x0, std::uint32_t* pixels, const TPixelRect& clip)
{
    static_assert(BlockColumns == Lanes && TRowRange::ChunkRows > Reach);
    TBlock block;
    std::uint64_t chunks = 0;
    for (int j = 0; j < Lanes; ++j) {
        block.Columns[j] = Heat[x0 + j];
        TRowRange& rows = HotRows[x0 + j];
        Tighten(block.Columns[j], rows);
        // An empty range tests every row as outside it.
        block.Tops[j] = rows.IsEmpty() ? PassLast + 1 : rows.Top;
        block.Bottoms[j] = rows.IsEmpty() ? FirstRow - 1 : rows.Bottom;
        block.Chunks[j] = rows.Chunks;
        if (!rows.IsEmpty())
            chunks |= rows.Chunks & TRowRange::ChunksOf(rows.Top, rows.Bottom);
    }
    if (chunks == 0)
        return false;

    // Stretches of rows that are cold in all eight columns need no steps: each run of
    // possibly hot chunks is a wavefront of its own. A cold chunk between two runs is
    // longer than the skew, so no cell is processed by both, and what either run reads of
    // the other's rows is by then final or not yet changed, as in the cell-by-cell sweep.
    TNewChunks newChunks;
    while (chunks != 0) {
        const int first = std::countr_zero(chunks);
        const int end = first + std::countr_one(chunks >> first); // the first cold chunk after it
        chunks &= ~std::uint64_t { 0 } << end;
        DiffuseRun(x0, block, first * TRowRange::ChunkRows, end * TRowRange::ChunkRows - 1, pixels, clip, newChunks);
    }
    // Drawn holds a bit per column for each chunk; shifting bit j of every byte to the top
    // collects column j's chunks, sixteen at a time.
    static_assert(sizeof newChunks.Drawn >= (PassLast / TRowRange::ChunkRows + 16) / 16 * 16);
    for (int j = 0; j < Lanes; ++j) {
        std::uint64_t drawn = 0;
        for (int c = 0; c < PassLast / TRowRange::ChunkRows + 1; c += 16) {
            const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(newChunks.Drawn + c));
            drawn |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7 - j))) << c;
        }
        HotRows[x0 + j].Chunks = newChunks.Kept[j] | drawn;
    }
    return true;
}

// Rows top..bottom of a block, a stretch whose rows just above and below are cold in
// every column of the block.
void TFireModel::DiffuseRun(int x0, const TBlock& block, int top, int bottom, std::uint32_t* pixels,
    const TPixelRect& clip, TNewChunks& newChunks)
{
    THeatValue* const* const cols = block.Columns;
    int ylo = PassLast + 1, yhi = FirstRow - 1;
    int tops[Lanes], bottoms[Lanes];
    for (int j = 0; j < Lanes; ++j) {
        tops[j] = std::max(block.Tops[j], top);
        bottoms[j] = std::min(block.Bottoms[j], bottom);
        if (tops[j] <= bottoms[j]) {
            ylo = std::min(ylo, tops[j]);
            yhi = std::max(yhi, bottoms[j]);
        }
    }
    if (ylo > yhi)
        return;

    // Step t of the block is index t - base of the buffers. Steps before ylo only supply
    // the history (no lane is hot there); steps after the last hot row of lane 7 only the
    // lookahead.
    const int base = ylo - History;
    const int last = yhi + Reach; // the last step that can hold a hot cell
    const int steps = ((last + Lookahead - base + 1 + Lanes - 1) / Lanes + 1) * Lanes;

    // The values of the block, stepwise: element j of cells[i] is cell (x0 + j, base + i - 2j).
    // Rows outside the field read neighbouring columns' cells, which is harmless: such a
    // row is never hot, and no hot cell reads it. Step t replaces its own entry, which no
    // later step reads, with the new values, so the buffer stays small enough for the
    // fastest cache.
    alignas(16) __m128i cells[MaxSteps];
    // What the columns beside the block add: the three cells of column x0 - 1 and the one
    // of x0 - 2 next to lane 0 (already final), column x0 - 1's cell two rows up to lane 1,
    // and the unchanged cells of columns x0 + 8 and x0 + 9 next to lanes 6 and 7.
    alignas(16) __m128i edge[MaxSteps];
    const THeatValue* const left2 = Heat[x0 - 2];
    const THeatValue* const left1 = Heat[x0 - 1];
    const THeatValue* const right1 = Heat[x0 + Lanes];
    const THeatValue* const right2 = Heat[x0 + Lanes + 1];
    for (int i = 0; i < steps; i += Lanes) {
        const int t = base + i;
        __m128i v[Lanes];
        for (int j = 0; j < Lanes; ++j)
            v[j] = Load8(cols[j] + t - Skew * j);
        Transpose(v);
        for (int k = 0; k < Lanes; ++k)
            cells[i + k] = v[k];

        const __m128i zero = _mm_setzero_si128();
        __m128i e[Lanes] = {
            _mm_add_epi16(_mm_add_epi16(Load8(left1 + t - 1), Load8(left1 + t)),
                _mm_add_epi16(Load8(left1 + t + 1), Load8(left2 + t))),
            Load8(left1 + t - 2),
            zero,
            zero,
            zero,
            zero,
            Load8(right1 + t - Reach + Skew),
            _mm_add_epi16(_mm_add_epi16(Load8(right1 + t - Reach - 1), Load8(right1 + t - Reach)),
                _mm_add_epi16(Load8(right1 + t - Reach + 1), Load8(right2 + t - Reach))),
        };
        Transpose(e);
        for (int k = 0; k < Lanes; ++k)
            edge[i + k] = e[k];
    }

    const __m128i three = _mm_set1_epi16(3);
    const __m128i flag = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(43691));
    const __m128i* const valid = reinterpret_cast<const __m128i*>(ValidRows.Masks) - ValidFirstStep;

    __m128i v1 = cells[History - 1], v2 = cells[History - 2], v3 = cells[History - 3], v4 = cells[History - 4];
    for (int t = ylo; t <= last; ++t) {
        const int i = t - base;
        // The unchanged part of each lane's sum: its own two cells below, three cells of
        // the column to its right and one of the column after that, and the edge columns.
        const __m128i below = _mm_add_epi16(cells[i + 1], cells[i + 2]);
        const __m128i right = _mm_add_epi16(below, cells[i + 3]);
        const __m128i fixed = _mm_add_epi16(
            _mm_add_epi16(below, edge[i]), _mm_add_epi16(_mm_srli_si128(right, 2), _mm_srli_si128(cells[i + 4], 4)));

        // The part this pass has changed: the lane's own two cells above, and three cells
        // of the lane to its left and one of the lane before that.
        const __m128i earlier = _mm_add_epi16(
            _mm_add_epi16(fixed, v2), _mm_add_epi16(_mm_slli_si128(_mm_add_epi16(v2, v3), 2), _mm_slli_si128(v4, 4)));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(earlier, v1), _mm_slli_si128(v1, 2));
        const __m128i average = _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 3);

        // Rows outside a lane's carried range but inside 2..520 hold no hot cell, so the
        // only rows the test must rule out are those the pass never processes.
        const __m128i hot = _mm_and_si128(_mm_cmpgt_epi16(cells[i], three), valid[t]);
        const __m128i value = _mm_or_si128(_mm_and_si128(hot, average), _mm_andnot_si128(hot, cells[i]));
        cells[i] = _mm_or_si128(value, _mm_and_si128(hot, flag));
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = value;
    }

    // Back to columns: element k of lane j's vector is row base + i + k - 2j. The top bit
    // of each value marks a cell that was processed and is to be drawn.
    constexpr int RowBase = -Reach; // rows in `byRow` start Reach above the first step
    alignas(16) std::int16_t byColumn[Lanes][MaxSteps + Reach + Lanes];
    for (int i = 0; i < steps; i += Lanes) {
        __m128i v[Lanes];
        for (int k = 0; k < Lanes; ++k)
            v[k] = cells[i + k];
        Transpose(v);
        for (int j = 0; j < Lanes; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&byColumn[j][i - Skew * j - RowBase]), v[j]);
    }
    // Column j's row y is byColumn[j][y - base - RowBase].
    const int offset = -base - RowBase;
    for (int j = 0; j < Lanes; ++j) {
        const std::int16_t* const from = byColumn[j] + offset;
        THeatValue* const col = cols[j];
        for (int y = tops[j]; y <= bottoms[j]; ++y)
            col[y] = from[y] & 0x7FFF;
    }

    // Pixels, row by row, eight columns at a time. Cells that were not processed keep their
    // pixel: the word is read and written back unchanged, which no one can tell from not
    // writing it. Blocks that the clip rectangle cuts are drawn cell by cell.
    const int shownTop = std::max(ylo, clip.Top);
    const int shownBottom = std::min(yhi, clip.Bottom - 1);
    const bool wholeBlockShown = x0 >= clip.Left && x0 + Lanes <= clip.Right;
    const bool partShown = x0 < clip.Right && x0 + Lanes > clip.Left;
    if (partShown)
        DrawingSurface().AddDamage(
            { std::max(x0, clip.Left), shownTop, std::min(x0 + Lanes, clip.Right), shownBottom + 1 });

    // A chunk can hold hot cells after the pass only if it held some before, and those were
    // all drawn: the rows below record which chunks of each column to keep. Where the clip
    // hides rows of the block, the chunks it had are kept as they were; row 520, which is
    // never shown, keeps its chunk if it was hot.
    const bool everyRowShown = wholeBlockShown && clip.Top <= ylo && clip.Bottom > std::min(yhi, DrawSize - 1);
    for (int j = 0; j < Lanes; ++j) {
        if (tops[j] > bottoms[j])
            continue;
        if (!everyRowShown)
            newChunks.Kept[j] |= block.Chunks[j] & TRowRange::ChunksOf(tops[j], bottoms[j]);
        else if (bottoms[j] >= DrawSize)
            newChunks.Kept[j] |= std::uint64_t { 1 } << (DrawSize / TRowRange::ChunkRows);
    }
    __m128i chunkDrawn = _mm_setzero_si128();
    const auto keepChunk = [&](int chunk) {
        newChunks.Drawn[chunk] |= static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(chunkDrawn, chunkDrawn)));
        chunkDrawn = _mm_setzero_si128();
    };
    // Groups of eight rows start on a multiple of eight, so that each lies within a chunk.
    static_assert(TRowRange::ChunkRows % Lanes == 0);
    for (int y0 = shownTop / Lanes * Lanes; y0 <= shownBottom && partShown; y0 += Lanes) {
        __m128i v[Lanes];
        for (int j = 0; j < Lanes; ++j)
            v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(byColumn[j] + offset + y0));
        Transpose(v);
        const int rows = std::min(Lanes, shownBottom - y0 + 1);
        for (int k = std::max(0, shownTop - y0); k < rows; ++k) {
            std::uint32_t* const line = pixels + (y0 + k) * TDrawingSurface::Width + x0;
            const __m128i drawn = _mm_srai_epi16(v[k], 15);
            chunkDrawn = _mm_or_si128(chunkDrawn, drawn);
            const int drawnMask = _mm_movemask_epi8(drawn);
            if (drawnMask == 0)
                continue;
            __m128i low, high;
            RowPixels(_mm_andnot_si128(flag, v[k]), low, high);
            if (wholeBlockShown && drawnMask == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line), low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line) + 1, high);
            } else if (wholeBlockShown) {
                const __m128i drawnLow = _mm_unpacklo_epi16(drawn, drawn);
                const __m128i drawnHigh = _mm_unpackhi_epi16(drawn, drawn);
                __m128i* const at = reinterpret_cast<__m128i*>(line);
                const __m128i wasLow = _mm_loadu_si128(at), wasHigh = _mm_loadu_si128(at + 1);
                _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(drawnLow, low), _mm_andnot_si128(drawnLow, wasLow)));
                _mm_storeu_si128(
                    at + 1, _mm_or_si128(_mm_and_si128(drawnHigh, high), _mm_andnot_si128(drawnHigh, wasHigh)));
            } else {
                alignas(16) std::uint32_t words[Lanes];
                alignas(16) std::int16_t marks[Lanes];
                _mm_store_si128(reinterpret_cast<__m128i*>(words), low);
                _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), high);
                _mm_store_si128(reinterpret_cast<__m128i*>(marks), drawn);
                for (int j = 0; j < Lanes; ++j)
                    if (marks[j] && x0 + j >= clip.Left && x0 + j < clip.Right)
                        line[j] = words[j];
            }
        }
        if ((y0 + Lanes) % TRowRange::ChunkRows == 0 || y0 + Lanes > shownBottom)
            keepChunk(y0 / TRowRange::ChunkRows);
    }
}
#endif

void TFireModel::DiffuseAndDraw()
{
    if (VerifyHotRows)
        CheckHotRows();
    TDrawingSurface& surface = DrawingSurface();
    const TPixelRect clip = surface.ClipRect();
    std::uint32_t* const pixels = surface.Bits();

    std::array<std::uint32_t, PaletteSize> shown;
    for (int i = 0; i < PaletteSize; ++i)
        shown[i] = TDrawingSurface::ToDisplay(Palette[i]);

    int x = 0;
#if defined(__SSE2__)
    // The wavefront computes colours rather than looking them up, so it runs only while the
    // table holds the colours it computes, and only on values it can hold in 16 bits.
    bool tableAsComputed = true;
    for (int v = 0; v <= MaxHeat; ++v)
        tableAsComputed = tableAsComputed && shown[v] == TablePixel(v);
    if (HeatInRange && tableAsComputed)
        for (; x + Lanes <= PassLast; x += Lanes)
            DiffuseBlock(x, pixels, clip);
#endif
    for (; x <= PassLast; ++x)
        DiffuseColumn(x, HotRows[x], pixels, clip, shown.data());
}
