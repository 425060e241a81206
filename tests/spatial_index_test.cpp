// The document's spatial index, held against a plain scan of the same boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/random_source.h"
#include "host/spatial_index.h"

namespace {

using host::IndexBox;
using host::SpatialIndex;

using Key = SpatialIndex::Key;

// Pairs a box with the key it is stored under, so the plain scan and the index are fed the same
// entries.
struct Boxed {
    IndexBox box;
    Key id;
};

// Edges count as inside on all four sides. Any comparison with NaN is false, so a point with a NaN
// coordinate lies in no box.
bool Contains(const IndexBox& b, float x, float y) { return b.left <= x && x <= b.right && b.bottom <= y && y <= b.top; }

// The reference answer: every box is tested one by one. The keys are sorted so the result can be
// compared with the index's whatever order the index reports them in.
std::vector<Key> Scan(const std::vector<Boxed>& boxes, float x, float y)
{
    std::vector<Key> ids;
    for (const Boxed& b : boxes) {
        if (Contains(b.box, x, y)) ids.push_back(b.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Sorted too, so only which keys come back is compared, not the order Query appends them in.
std::vector<Key> Query(const SpatialIndex& index, float x, float y)
{
    std::vector<Key> ids;
    index.Query(x, y, ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Boxes of every size the levels hold and beyond, near the origin, on a
// page and far out, with the points to look at: random ones, and every
// box's corners and edges, where containment is decided by equality.
struct Fixture {
    Fixture()
    {
        host::RandomSource random;
        random.Seed(7);
        const auto next = [&] { return random.Next(); };
        // Sizes run from zero, through values just below, at and just above 16, up to 3e38, near
        // the float limit. The spans do the same for where the boxes sit.
        const float sizes[] = {0.0f, 0.5f, 4.0f, 15.99f, 16.0f, 16.01f, 100.0f, 3000.0f, 1e6f, 1e9f, 3e38f};
        const float spans[] = {50.0f, 10000.0f, 1e7f, 1e12f, 3e38f};
        // Keys in no order, reaching above 32 bits, as the document's
        // paint-order keys do (layer above, art id below).
        Key id = 1;
        for (int i = 0; i < 3000; ++i) {
            // Each draw picks a table entry by a random fraction, which relies on next() staying
            // below 1. The size is then scaled by a second fraction.
            const float size = sizes[static_cast<std::size_t>(next() * std::size(sizes))] * next();
            const float span = spans[static_cast<std::size_t>(next() * std::size(spans))];
            const float left = (next() * 2 - 1) * span;
            const float bottom = (next() * 2 - 1) * span;
            // Near ±3e38 the far edge can overflow to infinity. The box then falls back to zero
            // width at its near edge rather than holding an infinite coordinate.
            const float right = std::isfinite(left + size) ? left + size : left;
            const float top = std::isfinite(bottom + size * next()) ? bottom + size * next() : bottom;
            const Key layer = static_cast<Key>(next() * 4);
            // The layer goes in bits 32 and up, and id × 7919 mod 3001 below. 3001 is prime, so
            // ids 1 to 3000 give distinct values in a scrambled order: id 1 gives 1917 and id 2
            // gives 833. Every key is therefore unique.
            boxes.push_back({{left, bottom, right, top}, (layer << 32) | (id++ * 7919 % 3001)});
        }
        for (int i = 0; i < 2000; ++i) {
            const Boxed& b = boxes[static_cast<std::size_t>(next() * static_cast<float>(boxes.size()))];
            points.push_back({b.box.left, b.box.bottom});
            points.push_back({b.box.right, b.box.top});
            points.push_back({b.box.left, (b.box.bottom + b.box.top) / 2});
            points.push_back({(b.box.left + b.box.right) / 2, b.box.top});
            // One float step past the right edge: this point is inside a box only if some other
            // box covers it.
            points.push_back({std::nextafter(b.box.right, INFINITY), b.box.top});
            // Random points near the origin, where the small boxes also fall.
            points.push_back({(next() * 2 - 1) * 100.0f, (next() * 2 - 1) * 100.0f});
        }
    }
    std::vector<Boxed> boxes;
    std::vector<std::pair<float, float>> points;
};

TEST(SpatialIndex, FindsExactlyTheBoxesThatContainAPointEdgesIncluded)
{
    const Fixture fixture;
    SpatialIndex index;
    for (const Boxed& b : fixture.boxes) index.Insert(b.box, b.id);
    EXPECT_EQ(index.size(), fixture.boxes.size());
    for (const auto& [x, y] : fixture.points) {
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
        ASSERT_EQ(Query(index, x, y), Scan(fixture.boxes, x, y));
    }
}

// The keys a visit from the top down reaches before it stops.
std::vector<Key> Downward(const SpatialIndex& index, float x, float y, std::size_t stopAfter)
{
    std::vector<Key> keys;
    index.VisitDownward(x, y, [&](Key key) {
        keys.push_back(key);
        // A visitor that returns true stops the visit. With stopAfter 0 the size is at least 1
        // after a push and never equals it, so every box is visited.
        return keys.size() == stopAfter;
    });
    return keys;
}

TEST(SpatialIndex, VisitsTheBoxesThatContainAPointFromTheHighestKeyDown)
{
    const Fixture fixture;
    SpatialIndex index;
    for (const Boxed& b : fixture.boxes) index.Insert(b.box, b.id);
    for (const auto& [x, y] : fixture.points) {
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
        std::vector<Key> expected = Scan(fixture.boxes, x, y);
        // Scan sorts ascending, while the visit runs from the highest key down.
        std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(Downward(index, x, y, 0), expected);
        // Stopped early, it has seen only the top ones.
        if (expected.size() > 1) {
            // A visit stopped after one key must have seen only the highest.
            expected.resize(1);
            ASSERT_EQ(Downward(index, x, y, 1), expected);
        }
    }
}

TEST(SpatialIndex, AVisitStopsWhereItsVisitorSaysAndReportsIt)
{
    SpatialIndex index;
    // Four boxes on one square with keys out of order, and one box apart. A stop after two sees 9,
    // then 5. VisitDownward returns true when the visitor stopped it and false when it ran out.
    // The point (15, 15) lies between the squares and meets no box.
    for (Key key : {5u, 1u, 9u, 3u}) index.Insert({0, 0, 10, 10}, key);
    index.Insert({20, 20, 30, 30}, 7);
    EXPECT_EQ(Downward(index, 5, 5, 2), (std::vector<Key>{9, 5}));
    EXPECT_TRUE(index.VisitDownward(5, 5, [](Key key) { return key == 3; }));
    EXPECT_FALSE(index.VisitDownward(5, 5, [](Key key) { return key == 7; }));
    EXPECT_FALSE(index.VisitDownward(15, 15, [](Key) { return true; }));
}

TEST(SpatialIndex, RemovedBoxesAreNoLongerFoundAndTheRestStay)
{
    Fixture fixture;
    SpatialIndex index;
    for (const Boxed& b : fixture.boxes) index.Insert(b.box, b.id);
    std::vector<Boxed> kept;
    for (const Boxed& b : fixture.boxes) {
        // About a third of the keys are removed. A second Remove of the same entry finds nothing
        // and reports false.
        if (b.id % 3 == 0) {
            ASSERT_TRUE(index.Remove(b.box, b.id)) << b.id;
            EXPECT_FALSE(index.Remove(b.box, b.id)) << "removed twice: " << b.id;
        } else {
            kept.push_back(b);
        }
    }
    EXPECT_EQ(index.size(), kept.size());
    for (const auto& [x, y] : fixture.points) {
        ASSERT_EQ(Query(index, x, y), Scan(kept, x, y));
        std::vector<Key> expected = Scan(kept, x, y);
        std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(Downward(index, x, y, 0), expected);
    }
}

TEST(SpatialIndex, AnEntryIsRemovedOnlyUnderItsOwnBoxAndId)
{
    SpatialIndex index;
    const IndexBox box{10, 10, 20, 20};
    index.Insert(box, 1);
    index.Insert(box, 2);
    // The same key 1 again, on a box one unit taller.
    index.Insert({10, 10, 20, 21}, 1);
    // Removal needs both the box and the key to match: 20.5 is neither 20 nor 21, and key 3 was
    // never inserted.
    EXPECT_FALSE(index.Remove({10, 10, 20, 20.5f}, 1));
    EXPECT_FALSE(index.Remove(box, 3));
    EXPECT_TRUE(index.Remove(box, 1));
    // Only the first (box, 1) entry was removed. (15, 15) still lies in the taller box holding key
    // 1, and only that box reaches 20.5.
    EXPECT_EQ(Query(index, 15, 15), (std::vector<Key>{1, 2}));
    EXPECT_EQ(Query(index, 15, 20.5f), (std::vector<Key>{1}));
}

TEST(SpatialIndex, PointsThatAreNotFiniteFindOnlyNothing)
{
    SpatialIndex index;
    // A box over almost all finite floats. A NaN point fails every comparison, and ±infinity lies
    // beyond ±3e38.
    index.Insert({-3e38f, -3e38f, 3e38f, 3e38f}, 1);
    index.Insert({0, 0, 1, 1}, 2);
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_TRUE(Query(index, bad, 0.5f).empty());
        EXPECT_TRUE(Query(index, 0.5f, bad).empty());
    }
    EXPECT_EQ(Query(index, 0.5f, 0.5f), (std::vector<Key>{1, 2}));
}

}  // namespace
