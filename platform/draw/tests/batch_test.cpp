// The sprite batch: queued draws, sorting by registered source, runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/dd_internal.h"
#include "platform/draw/devices/gpu_raster.h"
#include "platform/draw/tests/draw_fixture.h"

namespace {

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lib.m_bStarted);
    // Two 4x4 sources of one colour each (1 red, 3 blue) and a keyed one with
    // a transparent left half.
    ASSERT_TRUE(DDCreateSurface(&m_red, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&m_blue, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&m_keyed, 4, 4, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    DDPalFillSurface(&m_red, 1);
    DDPalFillSurface(&m_blue, 3);
    DDPalFillSurface(&m_keyed, 2);
    DDPalFillRect(&m_keyed, 0, 0, 2, 4, 0);
    DDPalFillSurface(DDBackBufferSD(), 7);
  }
  void TearDown() override {
    DDReleaseSurface(&m_red);
    DDReleaseSurface(&m_blue);
    DDReleaseSurface(&m_keyed);
  }
  char At(int x, int y) { return m_lib.Picture(DDBackBufferSD())[static_cast<size_t>(y) * 17 + x]; }

  cTestGameFolder m_folder;
  cDrawLibrary m_lib{eBackend::Gpu32, 16, 12};
  DDSURFACEDATA m_red, m_blue, m_keyed;
};

TEST_F(BatchTest, EmptyBatchOnlyEnds) {
  DDBeginBatch(1);
  EXPECT_TRUE(DDIsBatching());
  EXPECT_EQ(DDEndBatch(), 0);
  EXPECT_FALSE(DDIsBatching());
  EXPECT_EQ(DDLastBatchRunCount(), 0);
}

TEST_F(BatchTest, DrawsWaitForTheEndAndKeepSubmissionOrder) {
  DDBeginBatch(0);
  DDBlt(DDBackBufferSD(), 0, 0, 4, 4, &m_red, 0, 0, 0);
  DDBlt(DDBackBufferSD(), 2, 0, 4, 4, &m_blue, 0, 0, 0);  // over the red one
  DDBlt(DDBackBufferSD(), 8, 0, 4, 4, &m_blue, 0, 0, 0);
  EXPECT_EQ(At(0, 0), '7');  // nothing drawn yet
  EXPECT_EQ(DDEndBatch(), 3);
  EXPECT_EQ(DDLastBatchRunCount(), 2);  // red, then both blue ones
  EXPECT_EQ(At(1, 1), '1');
  EXPECT_EQ(At(2, 1), '3');
  EXPECT_EQ(At(9, 1), '3');
}

TEST_F(BatchTest, RegisteredSourceIsDrawnLastInOneRun) {
  DDBeginBatch(1);
  DDRegisterBatchSource(&m_red);
  DDRegisterBatchSource(&m_red);  // once is enough
  for (int i = 0; i < 3; ++i) {
    DDBlt(DDBackBufferSD(), 4 * i, 0, 4, 4, &m_red, 0, 0, 0);
    DDBlt(DDBackBufferSD(), 4 * i + 2, 0, 4, 4, &m_blue, 0, 0, 0);  // queued later, drawn below
  }
  DDEndBatch();
  EXPECT_EQ(DDLastBatchRunCount(), 2);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(At(x, 1), '1') << x;
  EXPECT_EQ(At(13, 1), '3');
}

TEST_F(BatchTest, VertexColourChangesSplitRuns) {
  DDBeginBatch(0);
  DDBlt(DDBackBufferSD(), 0, 0, 4, 4, &m_red, 0, 0, 0);
  DDSetDiffuse(0xFF000000);  // modulated to black
  DDBlt(DDBackBufferSD(), 4, 0, 4, 4, &m_red, 0, 0, 0);
  DDResetDiffuse();
  DDEndBatch();
  EXPECT_EQ(DDLastBatchRunCount(), 2);
  EXPECT_EQ(At(0, 0), '1');
  EXPECT_EQ(At(4, 0), '7');
}

TEST_F(BatchTest, OpaqueDrawOfAKeyedSourceClearsEachRectangleFirst) {
  DDBeginBatch(0);
  DDBlt(DDBackBufferSD(), 0, 0, 4, 4, &m_keyed, 0, 0, 0);
  DDBlt(DDBackBufferSD(), 8, 0, 4, 4, &m_keyed, 0, 0, 1);
  DDEndBatch();
  EXPECT_EQ(At(0, 0), '0');  // the transparent colour, copied
  EXPECT_EQ(At(2, 0), '2');
  EXPECT_EQ(At(8, 0), '7');  // keyed: left as it was
  EXPECT_EQ(At(10, 0), '2');
}

// Runs of alternating sources share the target and the state: each run still
// clears (an opaque copy of a keyed source) and draws before the next, as
// the same draws made one by one do.
TEST_F(BatchTest, AlternatingSourcesDrawAsTheyDoOneByOne) {
  const struct {
    DDSURFACEDATA* src;
    int x, y;
  } draws[] = {{&m_red, 0, 0},   {&m_keyed, 3, 1}, {&m_red, 6, 0},
               {&m_keyed, 9, 1}, {&m_keyed, 4, 7}, {&m_red, 6, 8}};
  auto draw = [&] {
    for (const auto& d : draws) DDBlt(DDBackBufferSD(), d.x, d.y, 4, 4, d.src, 0, 0, 0);
  };
  draw();
  const std::string want = m_lib.Picture(DDBackBufferSD());
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDBeginBatch(0);
  draw();
  EXPECT_EQ(DDEndBatch(), 6);
  EXPECT_EQ(DDLastBatchRunCount(), 5);  // the keyed source twice in a row once
  EXPECT_EQ(m_lib.Picture(DDBackBufferSD()), want);
  EXPECT_EQ(At(3, 1), '0');  // a transparent texel, copied
  EXPECT_EQ(At(7, 9), '1');
}

// A quad beyond the range in which corners snap to edges is drawn from its
// vertices, as it is one by one.
TEST_F(BatchTest, QuadsTooLargeForEdgesDrawFromVertices) {
  auto draw = [&] {
    DDStretchBlt(DDBackBufferSD(), -(1 << 23), 0, 1 << 24, 6, &m_keyed, 0, 0, 4, 4, 1);
    DDBlt(DDBackBufferSD(), 12, 8, 4, 4, &m_keyed, 0, 0, 1);
  };
  draw();
  const std::string want = m_lib.Picture(DDBackBufferSD());
  EXPECT_EQ(At(0, 0), '2');
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDBeginBatch(0);
  draw();
  DDEndBatch();
  EXPECT_EQ(m_lib.Picture(DDBackBufferSD()), want);
}

// The edges the batch hands the device are those the vertices of the same
// quad snap to, up to the limits; beyond them the quad keeps its vertices.
TEST_F(BatchTest, EdgesAreWhereTheVerticesSnap) {
  struct CASE {
    int x, w, sx, sw;
    bool bEdges;
  } cases[] = {
      {0, 4, 0, 4, true},
      {-3, 7, 3, -2, true},
      {(1 << 22) - 5, 5, 8192 - 9, 9, true},
      {-(1 << 22), 1, -8192, 8192, true},
      {(1 << 22) - 5, 6, 0, 4, false},
      {0, 4, 8190, 3, false},
      {0, 4, -8193, 4, false},
  };
  // Texel edges of a texture whose size is no power of two are named by
  // rounded coordinates.
  DDSURFACEDATA odd;
  ASSERT_TRUE(DDCreateSurface(&odd, 7, 3, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  for (const DDSURFACEDATA* lpSD : {&m_keyed, &odd}) {
    const int nW = lpSD->nTextureWidth, nH = lpSD->nTextureHeight;
    for (const CASE& c : cases) {
      GPUEDGEQUAD q{};
      ASSERT_EQ(BuildQuadEdges(&q, c.x, c.x, c.w, c.w, c.sx, c.sx, c.sw, c.sw, lpSD), c.bEdges)
          << c.x << " " << c.sx << " of " << nW;
      if (!c.bEdges) continue;
      GPUVERTEX v[4];
      BuildQuadVertices(v, c.x, c.x, c.w, c.w, 0, c.sx, c.sx, c.sw, c.sw, nW, nH);
      int n[8] = {};
      ASSERT_TRUE(GpuSnapEdge(v[0].x, &n[0]) && GpuSnapEdge(v[3].x, &n[1]) &&
                  GpuSnapEdge(v[0].y, &n[2]) && GpuSnapEdge(v[3].y, &n[3]) &&
                  GpuSnapTexel(v[0].u, nW, &n[4]) && GpuSnapTexel(v[3].u, nW, &n[5]) &&
                  GpuSnapTexel(v[0].v, nH, &n[6]) && GpuSnapTexel(v[3].v, nH, &n[7]));
      EXPECT_EQ((std::vector<int>{q.x1, q.x2, q.y1, q.y2, q.u1, q.u2, q.v1, q.v2}),
                (std::vector<int>(n, n + 8)))
          << c.x << " " << c.sx << " of " << nW;
    }
  }
  DDReleaseSurface(&odd);
}

TEST_F(BatchTest, SortOrderHoldsPastOneHundredThousandDraws) {
  DDBeginBatch(1);
  DDRegisterBatchSource(&m_red);
  DDBlt(DDBackBufferSD(), 0, 0, 4, 4, &m_red, 0, 0, 0);
  for (int i = 0; i < 100000; ++i) DDBlt(DDBackBufferSD(), 12, 8, 1, 1, &m_blue, 0, 0, 0);
  DDBlt(DDBackBufferSD(), 0, 0, 4, 4, &m_blue, 0, 0, 0);  // the 100002nd draw, unregistered
  DDEndBatch();
  EXPECT_EQ(At(1, 1), '1');  // the registered sheet still comes last
}

TEST_F(BatchTest, FillBatchDrawsInSubmissionOrder) {
  DDBeginFill();
  DDPalFillRect(DDBackBufferSD(), 0, 0, 4, 4, 1);
  DDPalFillRect(DDBackBufferSD(), 2, 2, 4, 4, 3);
  EXPECT_EQ(At(0, 0), '7');
  DDEndFill();
  EXPECT_EQ(At(0, 0), '1');
  EXPECT_EQ(At(3, 3), '3');
}

TEST_F(BatchTest, ShorterBatchesAfterLongerOnesDrawOnlyTheirOwnQuads) {
  // The run buffers outlive a batch: a later, shorter run must not draw the
  // quads an earlier, longer one left in them.
  DDBeginBatch(0);
  for (int i = 0; i < 3; ++i) DDBlt(DDBackBufferSD(), 4 * i, 0, 4, 4, &m_red, 0, 0, 0);
  DDEndBatch();
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDBeginBatch(1);
  DDRegisterBatchSource(&m_blue);
  DDBlt(DDBackBufferSD(), 4, 8, 4, 4, &m_blue, 0, 0, 0);
  EXPECT_EQ(DDEndBatch(), 1);
  EXPECT_EQ(At(1, 1), '7');
  EXPECT_EQ(At(5, 1), '7');
  EXPECT_EQ(At(5, 9), '3');
  DDBeginFill();
  for (int i = 0; i < 4; ++i) DDPalFillRect(DDBackBufferSD(), 4 * i, 0, 4, 4, 1);
  DDEndFill();
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDBeginFill();
  DDPalFillRect(DDBackBufferSD(), 0, 8, 2, 2, 2);
  DDEndFill();
  EXPECT_EQ(At(1, 1), '7');
  EXPECT_EQ(At(1, 9), '2');
}

TEST_F(BatchTest, FillBatchPastTheIndexRangeDrawsEveryItem) {
  // 16-bit indices reach 16384 quads; a longer run of fills onto one target
  // is drawn in several runs, not with indices that wrap to the first quads.
  DDBeginFill();
  DDPalFillRect(DDBackBufferSD(), 0, 0, 2, 2, 1);
  for (int i = 0; i < 16384; ++i) DDPalFillRect(DDBackBufferSD(), 12, 8, 1, 1, 3);
  DDPalFillRect(DDBackBufferSD(), 4, 4, 2, 2, 2);  // item 16386
  DDEndFill();
  EXPECT_EQ(At(0, 0), '1');
  EXPECT_EQ(At(12, 8), '3');
  EXPECT_EQ(At(4, 4), '2');
}

TEST(BatchSurfaceBackEndTest, BlitsDrawAtOnce) {
  cTestGameFolder folder;
  cDrawLibrary lib(eBackend::DD32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 4, 4, 0, 1, 0, 0, 0));
  DDPalFillSurface(&src, 5);
  DDBeginBatch(1);
  EXPECT_FALSE(DDIsBatching());
  DDBlt(DDBackBufferSD(), 0, 0, 4, 4, &src, 0, 0, 0);
  EXPECT_EQ(lib.Rgb(DDBackBufferSD(), 1, 1), kTestColours[5]);
  EXPECT_EQ(DDEndBatch(), 0);
  DDReleaseSurface(&src);
}

}  // namespace
