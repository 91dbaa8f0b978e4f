#include "platform/draw/surface/dd_image.h"

#include "platform/draw/dd_state.h"
#include "platform/draw/surface/image_internal.h"

int DDCreateSurfaceFromFile(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp,
                            int nDDMemory, int nDTMemory, int bVariant, int bPalMap, int nMirrorW,
                            int nMirrorH, int bRecreate) {
  if (!lpSD || !szFile) return DDIMAGE_LOADIMAGE_ERR;
  if (g_DDState.lpDTCon)
    return CreateSurfaceFromFileDT(lpSD, szFile, bColorKey, nBpp, nDDMemory, nDTMemory, bVariant,
                                   bPalMap, nMirrorW, nMirrorH, bRecreate);
  return CreateSurfaceFromFileDD(lpSD, szFile, bColorKey, nBpp, nDDMemory, bPalMap, nMirrorW,
                                 nMirrorH);
}
