// The play scene's effects, pictures and messages: drawn in list order
// every frame, removed once over. A frame drawn while the game stands still only marks
// what is over: the game thread may be inside a command that holds a place
// in these lists, so the unlinking waits for the next frame of play.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "app/core/scene.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/devices/ddraw_device.h"
#include "play/play_scene.h"

namespace {

// The bytes a surface's pixels take, at 4 a pixel.
int64_t SurfaceBytes(const DDSURFACEDATA& surface) {
  return int64_t{surface.nWidth} * surface.nHeight * 4;
}

// Draws every element of the list that `draw` takes (drawing it, 1 when it
// is over) and unlinks the ended ones outside frozen frames.
template <class List, class Draw>
void DrawList(List& list, int bFrozen, Draw draw) {
  for (auto it = list.begin(); it != list.end();) {
    if (!it->m_bEnded && draw(*it) == 0) {
      ++it;
    } else if (bFrozen) {
      it->m_bEnded = 1;
      ++it;
    } else {
      it = list.erase(it);
    }
  }
}

}  // namespace

void cPlayScene::DrawEffects(DDSURFACEDATA* lpTarget, int bFrozen) {
  DDBeginBatch(0);
  DrawList(m_EffectList, bFrozen,
           [&](cEffectObject& effect) { return effect.Draw(lpTarget, bFrozen); });
  DDEndBatch();
}

void cPlayScene::DrawPictures(DDSURFACEDATA* lpTarget, int bFront, int bFrozen) {
  DrawList(m_PictureList, bFrozen, [&](cPictureObject& picture) {
    return picture.m_nLayer == bFront ? picture.Draw(lpTarget, bFrozen) : 0;
  });
}

bool cPlayScene::HasRoomForEffect() {
  if (m_EffectList.size() < kMaxLiveEffects) return true;
  ReportShotFault(kShotReportEffectCap, "the stage shows %d effects: further effects are left out",
                  static_cast<int>(kMaxLiveEffects));
  return false;
}

cPictureObject* cPlayScene::AddPicture(const PICTURESETUP& setup, DDSURFACEDATA&& surface,
                                       std::list<cPictureObject>::iterator where) {
  // Worked out when a picture comes rather than kept: the list changes in
  // many places, and it is short.
  int64_t nBytes = SurfaceBytes(surface);
  for (const cPictureObject& listed : m_PictureList) nBytes += SurfaceBytes(listed.m_Surface);
  const bool bFull = m_PictureList.size() >= kMaxLivePictures;
  if (bFull || nBytes > kPictureBudget) {
    if (bFull)
      ReportShotFault(kShotReportPictureCap,
                      "the stage shows %d pictures: further pictures are left out",
                      static_cast<int>(kMaxLivePictures));
    else
      ReportShotFault(kShotReportPictureCap,
                      "the stage's pictures would take more than %d MB: further pictures are "
                      "left out",
                      static_cast<int>(kPictureBudget >> 20));
    DDReleaseSurface(&surface);
    return nullptr;
  }
  cPictureObject& picture = *m_PictureList.emplace(where, setup, std::move(surface));
  picture.m_nSerial = ++m_nNextPictureSerial;
  return &picture;
}

void cPlayScene::RemovePicture(uint32_t nSerial) {
  std::erase_if(m_PictureList,
                [nSerial](const cPictureObject& p) { return p.m_nSerial == nSerial; });
}

void cPlayScene::ClearPictures() { m_PictureList.clear(); }

void cPlayScene::DrawMessages(DDSURFACEDATA* lpTarget, int bFrozen) {
  DrawList(m_MessageList, bFrozen,
           [&](cMessage& message) { return message.Update(lpTarget, bFrozen); });
}

cMessage& cPlayScene::AddMessage(const MESSAGESETUP& setup, std::list<cMessage>::iterator where) {
  cMessage& message = *m_MessageList.emplace(where, setup);
  message.m_nSerial = ++m_nNextMessageSerial;
  return message;
}

bool cPlayScene::HasRoomForMessage(int64_t nSurfaceBytes) {
  if (m_MessageList.size() >= kMaxLiveMessages) {
    ReportShotFault(kShotReportMessageCap,
                    "the stage shows %d messages: further messages are left out",
                    static_cast<int>(kMaxLiveMessages));
    return false;
  }
  if (nSurfaceBytes == 0) return true;
  int64_t nBytes = nSurfaceBytes;
  for (const cMessage& message : m_MessageList) nBytes += message.SurfaceBytes();
  if (nBytes <= kMessageBudget) return true;
  ReportShotFault(kShotReportMessageCap,
                  "the stage's text windows would take more than %d MB: further messages are "
                  "left out",
                  static_cast<int>(kMessageBudget >> 20));
  return false;
}

cMessage* cPlayScene::FindMessage(uint32_t nSerial) {
  const auto it = std::ranges::find(m_MessageList, nSerial, &cMessage::m_nSerial);
  return it != m_MessageList.end() ? &*it : nullptr;
}

void cPlayScene::RemoveMessage(uint32_t nSerial) {
  std::erase_if(m_MessageList, [nSerial](const cMessage& m) { return m.m_nSerial == nSerial; });
}

bool cPlayScene::RestoreOwnSurfaces() {
  for (cPictureObject& picture : m_PictureList)
    if (!RestoreLostSurface(picture.m_Surface)) return false;
  // A text window's surface holds no picture of a file: it gets its memory
  // back, and its text is drawn again when it is next shown.
  for (cMessage& message : m_MessageList) {
    cDDrawSurface* lpSurface = message.m_Surface.DDSurface();
    if (lpSurface == nullptr || lpSurface->IsLost() != DDERR_SURFACELOST) continue;
    lpSurface->Restore();
    message.m_Surface.bLost = 1;
  }
  return true;
}
