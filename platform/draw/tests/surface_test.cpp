// Surface creation, the surface table, registration and release.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/base/hold_account.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/picture_hold.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/draw/tests/draw_fixture.h"
#include "testing/hold_guard.h"
#include "testing/message_box_log.h"

namespace {

// Bad-index reports give the stored layout's size, not this machine's.
static_assert(ReportedElementSize<DDSURFACEDATA>::value == 564);

class SurfaceTest : public ::testing::Test {
 protected:
  cTestGameFolder m_folder;
};

bool Listed(const DDSURFACEDATA* lpSD) {
  return std::find(g_SurfaceList.begin(), g_SurfaceList.end(), lpSD) != g_SurfaceList.end();
}

TEST_F(SurfaceTest, VariantHasNoTextureAndReleasesOnlyItsHolder) {
  cDrawLibrary lib(eBackend::Gpu32);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA sheet, variant;
  ASSERT_TRUE(DDCreateSurface(&sheet, 32, 16, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  ASSERT_TRUE(DDCreateSurface(&variant, 32, 16, 1, 0, DTMEMORYTYPE_VIDEO_RT, 1, 0));
  variant.lpParentSD = &sheet;
  EXPECT_EQ(variant.lpDT->nNumber, 0);
  EXPECT_EQ(variant.lpDT->lpVB, nullptr);
  EXPECT_EQ(variant.lpDT->lpTexture, nullptr);
  EXPECT_FALSE(Listed(&variant));
  EXPECT_TRUE(Listed(&sheet));
  DDReleaseSurface(&variant);
  EXPECT_EQ(variant.lpDT, nullptr);
  EXPECT_NE(sheet.lpDT->lpTexture, nullptr);
  EXPECT_TRUE(Listed(&sheet));
  DDReleaseSurface(&sheet);
  EXPECT_FALSE(Listed(&sheet));
  DDReleaseSurface(&sheet);  // a record that holds nothing
}

TEST_F(SurfaceTest, PowerOfTwoDeviceRoundsTheTextureNotTheImage) {
  GpuAdapterSetup().caps.TextureCaps = GPUTEXCAPS_POW2;
  cDrawLibrary lib(eBackend::Gpu32);
  DDResetForTests();
  GpuAdapterSetup().caps.TextureCaps = GPUTEXCAPS_POW2;
  SetPresenter(&lib.m_presenter);
  ASSERT_TRUE(DDInit(1, nullptr, 64, 48, 32, 0, 1, 1, 60, 0, nullptr, nullptr, 0));
  DDSURFACEDATA sd;
  ASSERT_TRUE(DDCreateSurface(&sd, 640, 480, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  EXPECT_EQ(sd.nWidth, 640);
  EXPECT_EQ(sd.nHeight, 480);
  EXPECT_EQ(sd.nTextureWidth, 1024);
  EXPECT_EQ(sd.nTextureHeight, 512);
  DDReleaseSurface(&sd);
}

TEST_F(SurfaceTest, OutOfVideoMemoryGivesASystemTexture) {
  cDrawLibrary lib(eBackend::Gpu32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  GpuAdapterSetup().nVideoMemoryBytes = 0;  // takes effect for the next device
  DDResetForTests();
  SetPresenter(&lib.m_presenter);
  GpuAdapterSetup().nClientWidth = 16;
  GpuAdapterSetup().nClientHeight = 12;
  GpuAdapterSetup().nVideoMemoryBytes = 2 * 16 * 12 * 4;  // the two standard textures
  ASSERT_TRUE(DDInit(1, nullptr, 16, 12, 32, 0, 1, 1, 60, 0, nullptr, nullptr, 0));
  DDSURFACEDATA sd;
  ASSERT_TRUE(DDCreateSurface(&sd, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  EXPECT_EQ(sd.lpDT->nMemoryType, DTMEMORYTYPE_SYSTEM);
  EXPECT_EQ(sd.lpDT->bRenderTarget, 0);
  EXPECT_EQ(sd.lpDT->lpSystemSurface, nullptr);
  EXPECT_NE(
      m_folder.ReportLogText().find("VRAM不足のためシステムメモリにテクスチャを作成します。(空)"),
      std::string::npos);
  DDReleaseSurface(&sd);
}

TEST_F(SurfaceTest, SurfaceDisplayFallsBackToSystemMemory) {
  cDrawLibrary lib(eBackend::DD16, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDResetForTests();
  SetPresenter(&lib.m_presenter);
  DDrawSetup().nDesktopBpp = 16;
  DDrawSetup().nVideoMemoryBytes = 2 * 640 * 480 * 2;  // the primary and the back buffer
  ASSERT_TRUE(DDInit(0, nullptr, 640, 480, 16, 0, 1, 1, 60, 0, nullptr, nullptr, 0));
  DDSURFACEDATA sd;
  ASSERT_TRUE(DDCreateSurface(&sd, 8, 8, 1, 0, 0, 0, 0));
  EXPECT_EQ(sd.nDDMemory, 1);
  EXPECT_TRUE(sd.DDSurface()->InSystemMemory());
  EXPECT_TRUE(sd.DDSurface()->HasColorKey());
  DDReleaseSurface(&sd);
  DDrawSetup().bRefuseSystemMemory = true;
  EXPECT_FALSE(DDCreateSurface(&sd, 8, 8, 0, 0, 0, 0, 0));
  EXPECT_NE(m_folder.ReportLogText().find("CreateSurface Video -> System Err"), std::string::npos);
  DDReleaseSurface(&sd);  // the holder stays with a record whose creation failed
}

TEST_F(SurfaceTest, RecordsOfASurfaceVectorNeverMove) {
  cDrawLibrary lib(eBackend::Gpu32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  cSurfaceVector vSD;
  cCheckedVector<DDSURFACEINFO> vInfo;
  ASSERT_TRUE(DDCreateSurfaceInVector(vSD, vInfo, 4, 4, 1, 0, 0, 0));
  DDSURFACEDATA* lpFirst = &vSD.At(0);
  for (int i = 1; i < 40; ++i) ASSERT_TRUE(DDCreateSurfaceInVector(vSD, vInfo, 4, 4, 1, 0, 0, 0));
  EXPECT_EQ(&vSD.At(0), lpFirst);
  ASSERT_EQ(vInfo.size(), 40u);
  EXPECT_EQ(vInfo[3].bColorKey, 1);
  EXPECT_EQ(vInfo[3].szFileName[0], '\0');
  EXPECT_EQ(g_SurfaceList.size(), 42u);
  EXPECT_EQ(&vSD.At(40), lpFirst);  // a bad index is reported and gives the first record
  DDReleaseSurfaceVector(vSD);
  EXPECT_EQ(g_SurfaceList.size(), 2u);
}

TEST_F(SurfaceTest, RecordsMovedByAGrowingContainerStayRegistered) {
  cDrawLibrary lib(eBackend::Gpu32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  std::vector<DDSURFACEDATA> vSD;
  for (int i = 0; i < 40; ++i) {
    vSD.emplace_back();
    ASSERT_TRUE(DDCreateSurface(&vSD.back(), 4, 4, 1, 0, 0, 0, 0));
  }
  // Every record is listed at its current address, once.
  for (DDSURFACEDATA& sd : vSD)
    EXPECT_EQ(std::count(g_SurfaceList.begin(), g_SurfaceList.end(), &sd), 1);
  EXPECT_EQ(g_SurfaceList.size(), 42u);
  // The device reset walks the list: it must find every record where it is.
  g_DDState.lpDevice->InjectDeviceLost();
  g_DDState.lpDevice->MakeResettable();
  EXPECT_EQ(DDRestoreSurface(), 1);
  for (DDSURFACEDATA& sd : vSD) EXPECT_EQ(sd.bLost, 1);
  for (DDSURFACEDATA& sd : vSD) DDReleaseSurface(&sd);
  EXPECT_EQ(g_SurfaceList.size(), 2u);
}

TEST_F(SurfaceTest, ReleaseFromListFindsTheRecordByAddress) {
  cDrawLibrary lib(eBackend::DD32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  cCheckedList<DDSURFACEDATA> lSD;
  cCheckedList<DDSURFACEINFO> lInfo;
  ASSERT_TRUE(DDCreateSurfaceInList(lSD, lInfo, 4, 4, 0, 1, 0, 0));
  ASSERT_TRUE(DDCreateSurfaceInList(lSD, lInfo, 6, 6, 1, 1, 0, 0));
  DDSURFACEDATA stranger;
  EXPECT_EQ(DDReleaseSurfaceInList(lSD, lInfo, &stranger), 0);
  EXPECT_EQ(lSD.size(), 2u);
  EXPECT_EQ(DDReleaseSurfaceInList(lSD, lInfo, &lSD.front()), 1);
  ASSERT_EQ(lSD.size(), 1u);
  ASSERT_EQ(lInfo.size(), 1u);
  EXPECT_EQ(lSD.front().nWidth, 6);
  EXPECT_EQ(lInfo.front().bColorKey, 1);
  DDReleaseSurfaceList(lSD);
}

// Registers a test's table as the one DDLoadSurfaceTable loads.
void UseTable(DDSURFACEDATA* lpTable, DDSURFACEINFO* lpInfo, int nCount) {
  g_DDState.lpSDTable = lpTable;
  g_DDState.lpSurfaceInfo = lpInfo;
  g_DDState.nSurfaceCount = nCount;
}

TEST_F(SurfaceTest, TableLoadSkipsMissingOptionalImages) {
  cDrawLibrary lib(eBackend::DD32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA table[3];
  DDSURFACEINFO info[3];
  SetSurfaceInfo(info[0], "E", 1, 1, 0, 0, 0, 0, 0, 0, 10, 5);
  SetSurfaceInfo(info[1], "bmp\\missing.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0);
  SetSurfaceInfo(info[2], "bmp\\missing.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  UseTable(table, info, 3);
  const int first[] = {0, 1};
  EXPECT_TRUE(DDLoadSurfaceTable(table, first, 2));
  EXPECT_EQ(table[0].nWidth, 10);
  EXPECT_NE(table[0].DDSurface(), nullptr);
  EXPECT_EQ(table[1].DDSurface(), nullptr);
  const int second[] = {2};
  EXPECT_FALSE(DDLoadSurfaceTable(table, second, 1));
  const int bad[] = {7};
  EXPECT_FALSE(DDLoadSurfaceTable(table, bad, 1));
  DDRelease();  // releases the table with the device
  EXPECT_EQ(table[0].lpDDraw, nullptr);
}

// A picture in the test colours: cells of 8 pixels, each cell's column in
// a colour of its own and its left edge marked, so that a mirrored copy
// differs from the plain one.
std::string TestPicture(int nWidth, int nHeight) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.colours.assign(std::begin(kTestColours), std::end(kTestColours));
  desc.pixel = [](int x, int y) {
    return static_cast<uint32_t>(x % 8 == 0 ? 7 : 1 + (x / 8 + y) % 6);
  };
  return MakeBmp(desc);
}

// The bytes of a picture's surface or texture at bytes per pixel (rows
// padded to 4 bytes).
int64_t PictureBytes(int nWidth, int nHeight, int nBytesPerPixel) {
  return ((int64_t{nWidth} * nBytesPerPixel + 3) & ~int64_t{3}) * nHeight;
}

// Every distinct surface or texture of the records.
size_t DistinctPictures(DDSURFACEDATA* lpTable, int nCount) {
  std::set<const void*> pictures;
  for (int i = 0; i < nCount; ++i) {
    DDSURFACEDATA* lpSD = &lpTable[i];
    DDResolveParentSD(&lpSD);
    if (lpSD->lpDT && lpSD->lpDT->lpTexture) pictures.insert(lpSD->lpDT->lpTexture);
    if (lpSD->DDSurface()) pictures.insert(lpSD->DDSurface());
  }
  return pictures.size();
}

// The entries of a table group that make the same pixels of one file share
// one surface under the surface back end, whatever memory they ask for; the
// textured back end makes a texture of each entry but the variants. Each
// shows the picture a load of its own would make, what was made is held as
// pictures, and a shared surface lives until its last record goes.
TEST_F(SurfaceTest, TableEntriesOfOneFormShareOneSurfaceHeldAsPictures) {
  m_folder.WriteFile("bmp\\a.bmp", TestPicture(40, 20));
  m_folder.WriteFile("bmp\\b.bmp", TestPicture(24, 10));
  for (eBackend b : {eBackend::DD32, eBackend::DD16, eBackend::Gpu32}) {
    SCOPED_TRACE(BackendName(b));
    cDrawLibrary lib(b, 16, 12);
    ASSERT_TRUE(lib.m_bStarted);
    constexpr int kEntries = 6;
    DDSURFACEDATA table[kEntries];
    DDSURFACEINFO info[kEntries];
    // File, colour key, memory, variant, mirror cells, parent.
    SetSurfaceInfo(info[0], "bmp\\a.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    SetSurfaceInfo(info[1], "bmp\\a.bmp", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0);
    SetSurfaceInfo(info[2], "bmp\\a.bmp", 1, 0, 0, 1, 0, 0, 8, 0, 0, 0);
    SetSurfaceInfo(info[3], "bmp\\a.bmp", 1, 1, 0, 1, 0, 0, 8, 0, 0, 0);
    SetSurfaceInfo(info[4], "bmp\\b.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    SetSurfaceInfo(info[5], "bmp\\a.bmp", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (IsGpu(b))
      for (int i : {1, 2, 3}) table[i].lpParentSD = &table[0];
    UseTable(table, info, kEntries);
    const int64_t nHeldBefore = Held(eHold::kPictures);
    const int all[kEntries] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(DDLoadSurfaceTable(table, all, kEntries));

    // Surface back end: a plain and a mirrored form of a.bmp, b.bmp and
    // a.bmp without its key. Textured: a.bmp twice (keyed and not) and b.bmp.
    const int nBytes = BackendBpp(b) / 8;
    const int64_t nA = PictureBytes(40, 20, nBytes), nB = PictureBytes(24, 10, nBytes);
    EXPECT_EQ(DistinctPictures(table, kEntries), IsGpu(b) ? 3u : 4u);
    EXPECT_EQ(Held(eHold::kPictures) - nHeldBefore, (IsGpu(b) ? 2 : 3) * nA + nB);
    for (int i = 0; i < kEntries; ++i) {
      DDSURFACEDATA own;
      ASSERT_EQ(DDCreateSurfaceFromFile(&own, info[i].szFileName, info[i].bColorKey, BackendBpp(b),
                                        info[i].nDDMemory, 0, 0, 0, info[i].nMirrorWidth, 0, 0),
                0);
      // The textured back end mirrors a variant as it draws a cell of it:
      // drawn cell by cell, then.
      if (IsGpu(b)) {
        DDSURFACEDATA drawn, drawnOwn;
        ASSERT_TRUE(DDCreateSurface(&drawn, 40, 20, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
        ASSERT_TRUE(DDCreateSurface(&drawnOwn, 40, 20, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
        for (int x = 0; x < own.nWidth; x += 8) {
          DDBlt(&drawn, x, 0, 8, own.nHeight, &table[i], x, 0, 0);
          DDBlt(&drawnOwn, x, 0, 8, own.nHeight, &own, x, 0, 0);
        }
        EXPECT_EQ(lib.Picture(&drawn), lib.Picture(&drawnOwn)) << i;
        DDReleaseSurface(&drawn);
        DDReleaseSurface(&drawnOwn);
      } else {
        EXPECT_EQ(lib.Picture(&table[i]), lib.Picture(&own)) << i;
      }
      DDReleaseSurface(&own);
    }
    if (!IsGpu(b)) {
      const std::string strPlain = lib.Picture(&table[0]);
      DDReleaseSurface(&table[0]);
      EXPECT_EQ(lib.Picture(&table[1]), strPlain);
    }
    for (DDSURFACEDATA& sd : table) DDReleaseSurface(&sd);
    EXPECT_EQ(Held(eHold::kPictures), nHeldBefore);
  }
}

// A group whose pictures would take more than the room pictures have is
// refused with one box and one report-log line before anything is made;
// the same group in a room one byte larger loads.
TEST_F(SurfaceTest, ATableGroupBeyondThePicturesRoomIsRefusedBeforeAnythingIsMade) {
  cHoldBudgetGuard budgets;
  cMessageBoxLog boxes;
  BmpDesc desc;
  desc.nWidth = desc.nHeight = 1024;
  desc.nBitCount = 1;
  desc.colours = {kMagenta, 0xFFFFFF};
  m_folder.WriteFile("bmp\\big.bmp", MakeBmp(desc));
  m_folder.WriteFile("bmp\\small.bmp", TestPicture(40, 20));
  cDrawLibrary lib(eBackend::DD32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA table[3];
  DDSURFACEINFO info[3];
  SetSurfaceInfo(info[0], "bmp\\small.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  SetSurfaceInfo(info[1], "bmp\\big.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  SetSurfaceInfo(info[2], "bmp\\big.bmp", 1, 0, 0, 0, 0, 0, 32, 0, 0, 0);
  UseTable(table, info, 3);
  const int all[] = {0, 1, 2};
  const int64_t nGroup = PictureBytes(40, 20, 4) + 2 * PictureBytes(1024, 1024, 4);
  const int nSurfaces = g_DDState.lpDD->LiveSurfaces();
  const int64_t nHeld = Held(eHold::kPictures);
  SetHoldBudget(eHold::kPictures, nHeld + (int64_t{6} << 20));
  EXPECT_FALSE(DDLoadSurfaceTable(table, all, 3));
  EXPECT_EQ(g_DDState.lpDD->LiveSurfaces(), nSurfaces);
  EXPECT_EQ(Held(eHold::kPictures), nHeld);
  EXPECT_EQ(boxes.m_Texts,
            std::vector<std::string>{"画像 bmp\\big.bmp などが大きすぎて、プレイできません！\n"
                                     "画像 3 枚：約 9 MB（上限 6 MB）"});
  EXPECT_EQ(m_folder.ReportLogText(),
            "bmp\\big.bmp : the 3 pictures loaded with it take 9 MB, more than pictures can "
            "hold (6 MB)\n");

  SetHoldBudget(eHold::kPictures, nHeld + nGroup);
  EXPECT_TRUE(DDLoadSurfaceTable(table, all, 3));
  EXPECT_EQ(Held(eHold::kPictures), nHeld + nGroup);
  for (DDSURFACEDATA& sd : table) DDReleaseSurface(&sd);
}

TEST_F(SurfaceTest, LocksReportPitchAndFormat) {
  for (eBackend b : {eBackend::Gpu16Window, eBackend::DD24}) {
    cDrawLibrary lib(b, 16, 12);
    ASSERT_TRUE(lib.m_bStarted);
    DDSURFACEDATA sd;
    ASSERT_TRUE(DDCreateSurface(&sd, 5, 3, 0, 0, 0, 0, 0));
    {
      cSurfaceLock lock(&sd);
      ASSERT_TRUE(lock.IsLocked());
      EXPECT_EQ(lock.m_nBpp, BackendBpp(b));
      EXPECT_GE(lock.m_nPitch, 5);
      cSurfaceLock second(&sd);  // already locked
      EXPECT_FALSE(second.IsLocked());
    }
    cSurfaceLock again(&sd);
    EXPECT_TRUE(again.IsLocked());
    again.Unlock();
    DDReleaseSurface(&sd);
  }
}

TEST_F(SurfaceTest, CreatingAgainReleasesWhatTheRecordHeld) {
  for (eBackend b : {eBackend::Gpu32, eBackend::DD32}) {
    cDrawLibrary lib(b, 16, 12);
    ASSERT_TRUE(lib.m_bStarted);
    DDSURFACEDATA sd;
    ASSERT_TRUE(DDCreateSurface(&sd, 8, 8, 0, 0, 0, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&sd, 4, 4, 0, 0, 0, 0, 0));
    EXPECT_EQ(sd.nWidth, 4);
    EXPECT_EQ(std::count(g_SurfaceList.begin(), g_SurfaceList.end(), &sd), IsGpu(b) ? 1 : 0);
    if (!IsGpu(b)) {
      EXPECT_EQ(g_DDState.lpDD->LiveSurfaces(), 4);  // primary, back buffer, fade surface, ours
    }
    DDReleaseSurface(&sd);
  }
}

TEST_F(SurfaceTest, MovingOverALiveRecordReleasesIt) {
  cDrawLibrary lib(eBackend::Gpu32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA a, b;
  ASSERT_TRUE(DDCreateSurface(&a, 8, 8, 0, 0, 0, 0, 0));
  ASSERT_TRUE(DDCreateSurface(&b, 4, 4, 0, 0, 0, 0, 0));
  const int nTextures = g_DDState.lpDevice->LiveDefaultPoolTextures();
  a = std::move(b);
  EXPECT_EQ(g_DDState.lpDevice->LiveDefaultPoolTextures(), nTextures - 1);
  EXPECT_EQ(a.nWidth, 4);
  EXPECT_EQ(b.lpDT, nullptr);
  EXPECT_EQ(std::count(g_SurfaceList.begin(), g_SurfaceList.end(), &a), 1);
  EXPECT_EQ(std::count(g_SurfaceList.begin(), g_SurfaceList.end(), &b), 0);
  DDReleaseSurface(&a);
}

TEST_F(SurfaceTest, HugeSizesAreRefusedWithoutAllocating) {
  for (eBackend b : {eBackend::Gpu32, eBackend::DD32}) {
    cDrawLibrary lib(b, 16, 12);
    ASSERT_TRUE(lib.m_bStarted);
    DDSURFACEDATA sd;
    EXPECT_FALSE(DDCreateSurface(&sd, 1 << 20, 1 << 20, 0, 1, 1, 0, 0)) << BackendName(b);
    EXPECT_FALSE(DDCreateSurface(&sd, 100000, 2, 0, 0, 0, 0, 0)) << BackendName(b);
    EXPECT_FALSE(DDCreateSurface(&sd, -4, 8, 0, 0, 0, 0, 0)) << BackendName(b);
    DDReleaseSurface(&sd);
  }
}

}  // namespace
