#pragma once
// The scripted runs of the golden and replay tests on the stages of
// play/tests/play_stages.h: a few hundred frames of input that walk the hero
// into each part of the small stage and into the pit, and the fight.

#include <cstdint>
#include <string>
#include <vector>

#include "play/play_digest.h"
#include "play/tests/play_stages.h"
#include "records/database.h"
#include "testing/play_world.h"

// The fight's cast, database rows and bitmaps added to a world built from
// kFightStage, before it starts.
inline void SetUpFight(cPlayWorld& world) {
  world.Folder().WriteFile("bmp\\Spark.bmp",
                           WorldBitmap(64, 32, [](int x, int) { return x < 32 ? 60u : 61u; }));
  cCheckedVector<cEffectAnimDef>& effects = g_Database.m_Effect;
  effects.assign(2, cEffectAnimDef());
  effects[kFightSpark].m_strBitmap = "bmp\\Spark.bmp";
  effects[kFightSpark].m_Frames.resize(2);
  effects[kFightSpark].m_Frames[1].m_nCell = 1;
  cCheckedVector<cCharaEffectDef>& charaEffects = g_Database.m_CharaEffect;
  charaEffects.assign(2, cCharaEffectDef());
  charaEffects[0].m_nKind = CHARAEFFECT_NONE;
  charaEffects[kFightBurst].m_nKind = CHARAEFFECT_BURST;
  charaEffects[kFightBurst].m_anParam[0] = 5;   // tenths
  charaEffects[kFightBurst].m_anParam[2] = 24;  // pixels apart at the end
  BuildDatabaseTables();
  AddFightCast(g_Stage);
  g_StageStart.CopySettingsFrom(g_Stage);
}

// The digest of every frame of a scripted run, from the first frame in
// which the hero can move.
inline std::vector<std::string> RunScript(cPlayWorld& world,
                                          const std::vector<SCRIPTSTEP>& script = kGoldenScript) {
  std::vector<std::string> digests;
  if (!world.RunUntilPlay()) return digests;
  for (const SCRIPTSTEP& step : script) {
    for (int i = 0; i < step.nFrames; ++i) {
      world.Frame(step.wDir, step.wButtons);
      digests.push_back(PlayDigest(world.Scene()));
    }
  }
  return digests;
}
