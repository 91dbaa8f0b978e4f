/*
 * Maps the stored status indices onto where each value lives: HP, SP and variables on the
 * character, most other character statuses on its copy of its definition (m_Def), and system
 * statuses on the flow context, the stage globals and the play data. Each read is a switch that
 * falls back to 0, and ReadStatusOperand picks the system table or a character (through
 * ObjectOfSubject) by object code. The writes mirror the reads, and several also refresh state
 * derived from the new value, so callers need not redo it.
 */
#include "flow/runtime/status_values.h"

#include <algorithm>

#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_units.h"
#include "objects/chara.h"
#include "play/play_scene.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/stage_globals.h"

int32_t ReadCharaStatus(const cChara& chara, int nStatus, int nVarIndex) {
  const cEdChara& def = chara.m_Def;
  switch (nStatus) {
    case CHARASTATUS_VAR:
      // Read through At, so a bad variable index is dealt with by the accessor, not here.
      return chara.m_vVars.At(nVarIndex);
    case CHARASTATUS_HP:
      return chara.m_nHp;
    case CHARASTATUS_SP:
      return chara.m_nSp;
    case CHARASTATUS_MAXHP:
      return def.m_nMaxHp;
    case CHARASTATUS_MAXSP:
      return def.m_nMaxSp;
    case CHARASTATUS_CID:
      return def.m_nCid;
    case CHARASTATUS_Z:
      return def.m_nZ;
    case CHARASTATUS_MARK:
      return def.m_nMark;
    case CHARASTATUS_SIGHT:
      return def.m_nSight;
    case CHARASTATUS_POWER:
      return def.m_nPower;
    case CHARASTATUS_IMPACT:
      return def.m_nImpact;
    case CHARASTATUS_DEFENCE:
      return def.m_nDefence;
    case CHARASTATUS_IMPACTRESIST:
      return def.m_nImpactResist;
    case CHARASTATUS_STOP:
      return def.m_nStop;
    case CHARASTATUS_SCORE:
      return def.m_nScore;
    default:
      return 0;
  }
}

int32_t ReadSystemStatus(int n) {
  switch (n) {
    case SYSSTATUS_TIME:
      return FlowContext().m_nTimeLeft;
    case SYSSTATUS_SCROLLX:
      return g_Stage.m_nAutoScrollSpeedX;
    case SYSSTATUS_SCROLLY:
      return g_Stage.m_nAutoScrollSpeedY;
    case SYSSTATUS_SCORE:
      return g_PlayData.m_nGameScore;
    case SYSSTATUS_LIFE:
      return g_PlayData.m_nLives;
    default:
      return 0;
  }
}

cChara* ObjectOfSubject(cChara* lpSubject, int nObject) {
  if (!lpSubject) return nullptr;
  if (nObject == 0) return lpSubject;
  if (nObject == 1) return lpSubject->GetTarget();
  return nullptr;
}

bool ReadStatusOperand(cChara* lpSubject, int nObject, int nStatus, int nVarIndex, int32_t& r) {
  if (nObject == 2) {
    r = ReadSystemStatus(nStatus);
    // The time and life masks apply only to operands; ReadSystemStatus itself still returns the
    // stored values, kInfiniteLives included.
    if (nStatus == SYSSTATUS_TIME && FlowContext().m_bNoTimeLimit) r = 0;
    if (nStatus == SYSSTATUS_LIFE && r == kInfiniteLives) r = 0;
    return true;
  }
  const cChara* lpObject = ObjectOfSubject(lpSubject, nObject);
  if (!lpObject) return false;
  // Only a character of player kind has a sight.
  if (nStatus == CHARASTATUS_SIGHT && lpObject->m_nKind != OBJKIND_PLAYER) return false;
  r = ReadCharaStatus(*lpObject, nStatus, nVarIndex);
  return true;
}

int32_t* CharaVarSlot(cChara& chara, int n) {
  // The sign test must come first: cast to size_t, -1 becomes the largest size_t, and the report
  // should get the index as given.
  if (n >= 0 && static_cast<size_t>(n) < chara.m_vVars.size()) [[likely]]
    return &chara.m_vVars[static_cast<size_t>(n)];
  ReportBadIndex('V', n, chara.m_vVars.size(), sizeof(int32_t));
  return nullptr;
}

void WriteCharaStatus(cChara& chara, int nStatus, int nVarIndex, int32_t nValue) {
  cEdChara& def = chara.m_Def;
  switch (nStatus) {
    case CHARASTATUS_VAR:
      if (int32_t* lpVar = CharaVarSlot(chara, nVarIndex)) *lpVar = nValue;
      break;
    case CHARASTATUS_HP:
      chara.m_nHp = nValue;
      break;
    case CHARASTATUS_SP:
      chara.m_nSp = nValue;
      break;
    case CHARASTATUS_MAXHP:
      def.m_nMaxHp = nValue;
      // Only lowers: HP 50 under a new maximum of 30 becomes 30, while a raised maximum leaves HP
      // as it was.
      chara.m_nHp = std::min(chara.m_nHp, def.m_nMaxHp);
      break;
    case CHARASTATUS_MAXSP:
      def.m_nMaxSp = nValue;
      chara.m_nSp = std::min(chara.m_nSp, def.m_nMaxSp);
      break;
    case CHARASTATUS_CID:
      // The value saturates at the field's own limits instead of keeping only its low bits.
      StoreSaturated(def.m_nCid, nValue);
      break;
    case CHARASTATUS_Z:
      StoreSaturated(def.m_nZ, nValue);
      break;
    case CHARASTATUS_MARK:
      StoreSaturated(def.m_nMark, nValue);
      break;
    case CHARASTATUS_SIGHT:
      StoreSaturated(def.m_nSight, nValue);
      if (chara.m_nKind == OBJKIND_PLAYER) {
        // The radius is taken from the saturated value just stored, not from nValue.
        chara.m_nSightDots = HblToDots(def.m_nSight);
        // The mask follows the sight (a hero that sees the whole view has
        // none).
        const cPlayer* lpHero = g_lpPlayScene ? g_lpPlayScene->Hero() : nullptr;
        // Rebuilt only for the scene's hero and only when its sight is limited; with no play
        // scene, only the stored values change.
        if (lpHero && lpHero->HasLimitedSight()) g_lpPlayScene->CreateSightSurfaces();
      }
      break;
    case CHARASTATUS_POWER:
      def.m_nPower = nValue;
      break;
    case CHARASTATUS_IMPACT:
      StoreSaturated(def.m_nImpact, nValue);
      break;
    case CHARASTATUS_DEFENCE:
      def.m_nDefence = nValue;
      break;
    case CHARASTATUS_IMPACTRESIST:
      StoreSaturated(def.m_nImpactResist, nValue);
      break;
    case CHARASTATUS_STOP:
      StoreSaturated(def.m_nStop, nValue);
      // The deceleration is derived from the saturated stop value, so the two stay in step.
      chara.m_dStop = PercentPerSubstep(def.m_nStop);
      break;
    case CHARASTATUS_SCORE:
      def.m_nScore = nValue;
      break;
    default:
      break;
  }
}

void WriteSystemStatus(int n, int32_t nValue) {
  switch (n) {
    case SYSSTATUS_TIME:
      FlowContext().m_nTimeLeft = nValue;
      break;
    case SYSSTATUS_SCROLLX:
      g_Stage.m_nAutoScrollSpeedX = nValue;
      // The axis keeps the stage's own autoscroll switch, so writing a speed never turns
      // autoscroll on or off.
      if (g_lpPlayScene) g_lpPlayScene->m_ScrollX.SetAutoScroll(g_Stage.m_bAutoScrollX, nValue);
      break;
    case SYSSTATUS_SCROLLY:
      g_Stage.m_nAutoScrollSpeedY = nValue;
      if (g_lpPlayScene) g_lpPlayScene->m_ScrollY.SetAutoScroll(g_Stage.m_bAutoScrollY, nValue);
      break;
    case SYSSTATUS_SCORE:
      g_PlayData.m_nGameScore = nValue;
      break;
    case SYSSTATUS_LIFE:
      g_PlayData.m_nLives = nValue;
      break;
    default:
      break;
  }
}
