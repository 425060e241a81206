#pragma once
// The document's spatial index: boxes with a key each, and which of them
// contain a point, in any order or from the highest key down.
//
// A hierarchy of square grids: level L has cells of kCellSize * 2^L points.
// A box goes into one cell only, on the coarsest level it needs: the first
// whose cell is at least as wide and as high as the box, in the cell that
// holds its lower left corner. It then lies within that cell and its right
// and upper neighbours, so a point is looked for in its own cell and its
// left and lower neighbours on each level that holds boxes. Adding and
// removing a box cost O(1) whatever the index holds, and so does a lookup
// for boxes of bounded density. Boxes too large or too far out for the
// levels are kept in a list that every lookup reads.
//
// Each cell keeps its entries in rising key order, so the boxes that
// contain a point can be visited from the highest key down by merging the
// few cells a lookup reads, and a visit that stops at the first box it wants
// never touches the boxes under it: the document keys its art by paint
// order, and the hit test wants the topmost art that the point hits.
// Entries mostly arrive in rising key order, which costs an append.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace host {

struct IndexBox {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

class SpatialIndex {
public:
    static constexpr float kCellSize = 16.0f;
    static constexpr int kLevels = 24;

    using Key = std::uint64_t;

    SpatialIndex() = default;
    // It keeps the addresses of its own cells.
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Add a box (finite, left <= right, bottom <= top) for key. A key may be
    // added more than once with different boxes; each is removed on its own.
    void Insert(const IndexBox& box, Key key);
    // Remove the entry of key under exactly this box; false if there is none.
    bool Remove(const IndexBox& box, Key key);
    // Append the keys of the boxes that contain (x, y), edges included, in
    // no particular order.
    void Query(float x, float y, std::vector<Key>& keys) const;
    // Call visit(key) for the boxes that contain (x, y), edges included,
    // from the highest key down (a key entered twice comes twice), until it
    // returns true. Returns whether it did.
    template <typename Visit>
    bool VisitDownward(float x, float y, Visit&& visit) const;
    std::size_t size() const { return size_; }

private:
    struct Entry {
        IndexBox box;
        Key key;
    };
    // The part of a cell not yet visited: [begin, end).
    struct Run {
        const Entry* begin;
        const Entry* end;
    };
    using Cell = std::vector<Entry>;
    // A cell's column and row, each in 32 bits.
    using CellKey = std::uint64_t;
    struct Place {
        int level = -1;  // -1: the list of the too large and too far
        CellKey key = 0;
    };

    // The cells most recently entered, by place: art arrives in runs that
    // fall into the same few dozen cells, which are then found without the
    // map.
    struct CachedCell {
        int level = -1;
        CellKey key = 0;
        Cell* cell = nullptr;
    };
    static constexpr int kCacheBits = 8;

    static Place PlaceOf(const IndexBox& box);
    static std::size_t CacheSlot(const Place& place);
    Cell* CellOf(const Place& place);
    // The cell of a place, made if need be.
    Cell& MakeCell(const Place& place);
    // The cells a lookup at (x, y) reads, into runs; returns how many.
    std::size_t Runs(float x, float y, std::array<Run, 4 * kLevels + 1>& runs) const;

    std::array<std::unordered_map<CellKey, Cell>, kLevels> levels_;
    std::array<std::size_t, kLevels> levelSizes_{};
    Cell outside_;
    std::size_t size_ = 0;
    std::array<CachedCell, std::size_t{1} << kCacheBits> cache_{};
};

template <typename Visit>
bool SpatialIndex::VisitDownward(float x, float y, Visit&& visit) const
{
    std::array<Run, 4 * kLevels + 1> runs;
    const std::size_t count = Runs(x, y, runs);
    for (;;) {
        // Each run's last entry that contains the point, and the highest of
        // those.
        Run* best = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            Run& run = runs[i];
            while (run.end != run.begin) {
                const IndexBox& box = run.end[-1].box;
                if (box.left <= x && x <= box.right && box.bottom <= y && y <= box.top) break;
                --run.end;
            }
            if (run.end != run.begin && (best == nullptr || run.end[-1].key > best->end[-1].key)) best = &run;
        }
        if (best == nullptr) return false;
        --best->end;
        if (visit(best->end->key)) return true;
    }
}

}  // namespace host
