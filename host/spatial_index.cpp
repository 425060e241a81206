#include "host/spatial_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace host {
namespace {

// Columns and rows of cells run from -kCellLimit to kCellLimit - 1. Cell
// sizes are powers of two, so dividing a coordinate by one is exact and a
// box's cell is the same whenever it is worked out.
constexpr double kCellLimit = 1073741824.0;  // 2^30

constexpr auto kCellWidths = [] {
    std::array<double, SpatialIndex::kLevels> widths{};
    double width = SpatialIndex::kCellSize;
    for (double& w : widths) {
        w = width;
        width *= 2;
    }
    return widths;
}();

constexpr auto kInverseCellWidths = [] {
    std::array<double, SpatialIndex::kLevels> inverses{};
    for (std::size_t level = 0; level < inverses.size(); ++level) inverses[level] = 1.0 / kCellWidths[level];
    return inverses;
}();

double CellWidth(int level) { return kCellWidths[static_cast<std::size_t>(level)]; }

// std::floor, without a library call for the values that cells have.
double Floor(double value)
{
    constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
    if (!(value > -kWhole && value < kWhole)) return std::floor(value);
    const auto truncated = static_cast<double>(static_cast<std::int64_t>(value));
    return truncated > value ? truncated - 1 : truncated;
}

bool InRange(double cell) { return cell >= -kCellLimit && cell < kCellLimit; }

std::uint64_t KeyOf(double column, double row)
{
    const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(column));
    const auto r = static_cast<std::uint32_t>(static_cast<std::int32_t>(row));
    return (std::uint64_t{c} << 32) | r;
}

bool Contains(const IndexBox& box, float x, float y)
{
    return box.left <= x && x <= box.right && box.bottom <= y && y <= box.top;
}

bool SameBox(const IndexBox& a, const IndexBox& b)
{
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

}  // namespace

SpatialIndex::Place SpatialIndex::PlaceOf(const IndexBox& box)
{
    const double extent = std::max(static_cast<double>(box.right) - box.left, static_cast<double>(box.top) - box.bottom);
    // The first level whose cells are as wide as the box: extent / kCellSize
    // is m * 2^e with m in [0.5, 1), at most 2^e, and equal to 2^(e - 1)
    // only where m is 0.5.
    int level = 0;
    if (extent > kCellSize) {
        // extent / kCellSize is 1.f * 2^e (e from the bits, f nonzero unless
        // it is a power of two): at most 2^e where f is zero, 2^(e + 1) else.
        const auto bits = std::bit_cast<std::uint64_t>(extent / kCellSize);
        const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
        level = (bits & ((std::uint64_t{1} << 52) - 1)) == 0 ? exponent : exponent + 1;
    }
    if (level >= kLevels) return {};
    // Multiplying by the inverse of a power of two is as exact as dividing.
    const double inverse = kInverseCellWidths[static_cast<std::size_t>(level)];
    const double column = Floor(box.left * inverse);
    const double row = Floor(box.bottom * inverse);
    if (!InRange(column) || !InRange(row)) return {};
    return {level, KeyOf(column, row)};
}

SpatialIndex::Cell& SpatialIndex::MakeCell(const Place& place)
{
    if (place.level < 0) return outside_;
    CachedCell& slot = cache_[CacheSlot(place)];
    if (slot.cell != nullptr && slot.level == place.level && slot.key == place.key) return *slot.cell;
    // A map's elements stay where they are as it grows: the cell's address
    // holds until the cell is erased.
    Cell& cell = levels_[static_cast<std::size_t>(place.level)][place.key];
    slot = {place.level, place.key, &cell};
    return cell;
}

std::size_t SpatialIndex::CacheSlot(const Place& place)
{
    const std::uint64_t mixed = (place.key + static_cast<std::uint64_t>(place.level)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> (64 - kCacheBits));
}

SpatialIndex::Cell* SpatialIndex::CellOf(const Place& place)
{
    if (place.level < 0) return &outside_;
    auto& cells = levels_[static_cast<std::size_t>(place.level)];
    const auto it = cells.find(place.key);
    return it == cells.end() ? nullptr : &it->second;
}

void SpatialIndex::Insert(const IndexBox& box, Key key)
{
    const Place place = PlaceOf(box);
    Cell& cell = MakeCell(place);
    // The cell stays in rising key order; most keys come above all of the
    // cell's and go at its end.
    if (cell.empty() || cell.back().key <= key) {
        cell.push_back({box, key});
    } else {
        const auto at = std::upper_bound(cell.begin(), cell.end(), key,
                                         [](Key k, const Entry& entry) { return k < entry.key; });
        cell.insert(at, {box, key});
    }
    if (place.level >= 0) ++levelSizes_[static_cast<std::size_t>(place.level)];
    ++size_;
}

bool SpatialIndex::Remove(const IndexBox& box, Key key)
{
    const Place place = PlaceOf(box);
    Cell* cell = CellOf(place);
    if (cell == nullptr) return false;
    auto it = std::lower_bound(cell->begin(), cell->end(), key,
                               [](const Entry& entry, Key k) { return entry.key < k; });
    while (it != cell->end() && it->key == key && !SameBox(it->box, box)) ++it;
    if (it == cell->end() || it->key != key) return false;
    cell->erase(it);
    if (place.level >= 0) {
        --levelSizes_[static_cast<std::size_t>(place.level)];
        if (cell->empty()) {
            CachedCell& slot = cache_[CacheSlot(place)];
            if (slot.cell == cell) slot = {};
            levels_[static_cast<std::size_t>(place.level)].erase(place.key);
        }
    }
    --size_;
    return true;
}

std::size_t SpatialIndex::Runs(float x, float y, std::array<Run, 4 * kLevels + 1>& runs) const
{
    std::size_t count = 0;
    const auto add = [&](const Cell& cell) {
        if (!cell.empty()) runs[count++] = {cell.data(), cell.data() + cell.size()};
    };
    for (int level = 0; level < kLevels; ++level) {
        if (levelSizes_[static_cast<std::size_t>(level)] == 0) continue;
        const auto& cells = levels_[static_cast<std::size_t>(level)];
        const double width = CellWidth(level);
        const double column = Floor(x / width);
        const double row = Floor(y / width);
        // Far out (or not a number) no cell is near: the point's cell and
        // its neighbours are counted only within the range.
        if (!(column >= -kCellLimit && column <= kCellLimit && row >= -kCellLimit && row <= kCellLimit)) continue;
        // A box in a cell reaches at most into its right and upper
        // neighbours: the point's own cell and its left and lower ones.
        for (double c = column - 1; c <= column; ++c) {
            for (double r = row - 1; r <= row; ++r) {
                if (!InRange(c) || !InRange(r)) continue;
                const auto it = cells.find(KeyOf(c, r));
                if (it != cells.end()) add(it->second);
            }
        }
    }
    add(outside_);
    return count;
}

void SpatialIndex::Query(float x, float y, std::vector<Key>& keys) const
{
    std::array<Run, 4 * kLevels + 1> runs;
    const std::size_t count = Runs(x, y, runs);
    for (std::size_t i = 0; i < count; ++i) {
        for (const Entry* entry = runs[i].begin; entry != runs[i].end; ++entry) {
            if (Contains(entry->box, x, y)) keys.push_back(entry->key);
        }
    }
}

}  // namespace host
