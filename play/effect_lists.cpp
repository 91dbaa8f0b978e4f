// The play scene's effects, pictures and messages: drawn in list order
// every frame, removed once over. A frame drawn while the game stands still only marks
// what is over: the game thread may be inside a command that holds a place
// in these lists, so the unlinking waits for the next frame of play.
//
// Each is charged to the play scene's hold before it is listed (a picture
// and, when no picture of its file shows one, its surface, whose size the
// bitmap's headers give before anything is made), and its charge goes with
// it however it leaves its list.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "app/core/scene.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/devices/ddraw_device.h"
#include "platform/draw/surface/bmp_file.h"
#include "play/play_scene.h"

namespace {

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

bool cPlayScene::HasRoomForEffect(cPlayCharge& charge, int64_t nBytes) {
  if (m_EffectList.size() >= kMaxLiveEffects) {
    ReportShotFault(kShotReportEffectCap,
                    "the stage shows %d effects: further effects are left out",
                    static_cast<int>(kMaxLiveEffects));
    return false;
  }
  return charge.TrySet(m_Hold, ePlayPart::kEffects, nBytes);
}

cEffectObject* cPlayScene::AddEffect(int nEffect, double x, double y, int nWidth, int nHeight,
                                     int bStopsGame) {
  cPlayCharge charge;
  if (!HasRoomForEffect(charge, cEffectObject::HeldBytes(nEffect))) return nullptr;
  cEffectObject& effect = m_EffectList.emplace_back(nEffect, x, y, nWidth, nHeight, bStopsGame);
  effect.m_Held = std::move(charge);
  return &effect;
}

cEffectObject* cPlayScene::AddHitEffect(int nEffect, const DRECT& box1, const DRECT& box2,
                                        int nScale) {
  cPlayCharge charge;
  if (!HasRoomForEffect(charge, cEffectObject::HeldBytes(nEffect))) return nullptr;
  cEffectObject& effect = m_EffectList.emplace_back();
  effect.CreateHitEffect(nEffect, box1, box2, nScale);
  effect.m_Held = std::move(charge);
  return &effect;
}

cPlayScene::ePictureRoom cPlayScene::TakePictureRoom(const std::string& strFile, int nDDMemory,
                                                     PICTUREROOM& room) {
  if (m_PictureList.size() >= kMaxLivePictures) {
    ReportShotFault(kShotReportPictureCap,
                    "the stage shows %d pictures: further pictures are left out",
                    static_cast<int>(kMaxLivePictures));
    return ePictureRoom::kLeftOut;
  }
  if (!room.held.TrySet(m_Hold, ePlayPart::kPictures, cPictureObject::HeldBytes()))
    return ePictureRoom::kLeftOut;
  std::weak_ptr<cPictureSurface>& shared = m_PictureSurfaces[strFile];
  room.pSurface = shared.lock();
  if (room.pSurface) return ePictureRoom::kReady;
  // Only a size too large is refused from the headers: a file that cannot be
  // read goes on to the loader, which reports why in the log.
  BMPINFO info;
  if (ReadBmpInfo(strFile, info) == BmpLoadResult::kTooLarge) return ePictureRoom::kTooLarge;
  auto pSurface = std::make_shared<cPictureSurface>(strFile);
  const auto nWidth = static_cast<int>(info.nWidth), nHeight = static_cast<int>(info.nHeight);
  if (!pSurface->m_Held.TrySet(m_Hold, ePlayPart::kPictures,
                               cPictureSurface::HeldBytes(nWidth, nHeight)))
    return ePictureRoom::kLeftOut;
  DDSURFACEDATA& sd = pSurface->m_Surface;
  if (!DDCheckResult(
          DDCreateSurfaceFromFile(&sd, strFile.c_str(), 1, DDBpp(), nDDMemory, 0, 0, 0, 0, 0, 0)))
    return ePictureRoom::kUnreadable;
  // The file may have changed since its headers were read.
  pSurface->m_Held.Resize(cPictureSurface::HeldBytes(sd.nWidth, sd.nHeight));
  shared = pSurface;
  room.pSurface = std::move(pSurface);
  return ePictureRoom::kReady;
}

cPictureObject& cPlayScene::AddPicture(const PICTURESETUP& setup, PICTUREROOM&& room, int nDDMemory,
                                       std::list<cPictureObject>::iterator where) {
  cPictureObject& picture = *m_PictureList.emplace(where, setup);
  DDShareSurface(&picture.m_Surface, &room.pSurface->m_Surface, nDDMemory, 0, 0);
  picture.m_Shown = std::move(room.pSurface);
  picture.m_nSerial = ++m_nNextPictureSerial;
  picture.m_Held = std::move(room.held);
  return picture;
}

void cPlayScene::RemovePicture(uint32_t nSerial) {
  std::erase_if(m_PictureList,
                [nSerial](const cPictureObject& p) { return p.m_nSerial == nSerial; });
}

void cPlayScene::ClearPictures() {
  m_PictureList.clear();
  m_PictureSurfaces.clear();
}

void cPlayScene::DrawMessages(DDSURFACEDATA* lpTarget, int bFrozen) {
  DrawList(m_MessageList, bFrozen,
           [&](cMessage& message) { return message.Update(lpTarget, bFrozen); });
}

cMessage& cPlayScene::AddMessage(const MESSAGESETUP& setup, std::list<cMessage>::iterator where) {
  cPlayCharge charge;
  charge.Set(m_Hold, ePlayPart::kMessages, MessageHeldBytes(setup));
  cMessage& message = *m_MessageList.emplace(where, setup);
  message.m_nSerial = ++m_nNextMessageSerial;
  message.m_Held = std::move(charge);
  return message;
}

cMessage* cPlayScene::AddMessageIfRoom(const MESSAGESETUP& setup,
                                       std::list<cMessage>::iterator where) {
  if (m_MessageList.size() >= kMaxLiveMessages) {
    ReportShotFault(kShotReportMessageCap,
                    "the stage shows %d messages: further messages are left out",
                    static_cast<int>(kMaxLiveMessages));
    return nullptr;
  }
  cPlayCharge charge;
  if (!charge.TrySet(m_Hold, ePlayPart::kMessages, MessageHeldBytes(setup))) return nullptr;
  cMessage& message = *m_MessageList.emplace(where, setup);
  message.m_nSerial = ++m_nNextMessageSerial;
  message.m_Held = std::move(charge);
  return &message;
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
