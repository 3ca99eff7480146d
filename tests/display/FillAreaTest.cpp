// Which pixels a fill covers, including edges given the wrong way round.
#include <gtest/gtest.h>

#include "Canvas.h"

namespace quenlith {
namespace {

// Each case passes four edges to FillArea and checks the inclusive spans it returns. The starting
// edge is covered and the ending edge is not, in either direction: 0 to 20 gives 0 to 19, while
// 400 to 391 gives 392 to 400.
TEST(FillArea, EdgesToPixels) {
  struct Case {
    const char* what;
    int left, top, right, bottom;
    PixelSpan columns, rows;
  };
  const Case cases[] = {
      {"clear of a 1280 x 900 client keeps the last column and row", 0, 0, 1279, 899, {0, 1278}, {0, 898}},
      {"car block given bottom above top", 0, 400, 20, 391, {0, 19}, {392, 400}},
      {"SetPos band", 0, 400, 1279, 420, {0, 1278}, {400, 419}},
      {"readout box", 520, 420, 640, 435, {520, 639}, {420, 434}},
      {"columns given the wrong way round, right edge left of the left one", 10, 0, 5, 1, {6, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, since all cases share these checks.
    SCOPED_TRACE(c.what);
    const FillPixels p = FillArea(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(p.Columns.First, c.columns.First);
    EXPECT_EQ(p.Columns.Last, c.columns.Last);
    EXPECT_EQ(p.Rows.First, c.rows.First);
    EXPECT_EQ(p.Rows.Last, c.rows.Last);
  }
}

TEST(FillArea, EqualEdgesCoverNothing) {
  const FillPixels p = FillArea(5, 7, 5, 7);
  EXPECT_TRUE(p.Columns.Empty());
  EXPECT_TRUE(p.Rows.Empty());
  // Edges one apart must still cover something, so an Empty() that always held would fail here.
  EXPECT_FALSE(FillArea(0, 0, 1, 1).Rows.Empty());
}

}  // namespace
}  // namespace quenlith
