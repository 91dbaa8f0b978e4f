// Command tables, the direction mapping, shot offsets and the label lists.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "flow/command_table.h"
#include "flow/flow.h"
#include "flow/flow_vocabulary.h"
#include "flow/move_settings.h"
#include "flow/shot_settings.h"
#include "flow/stage_vocabulary.h"

namespace {

// Item-set lookups reuse character-set definitions at an offset of 15. For example, item type 7 is
// character type 22, so both report 18 parameters.
TEST(CommandTable, ParameterCountsByType) {
  EXPECT_EQ(GetCommandParamCount(COMMANDSET_CHARA, CMD_JUMP), 5);
  EXPECT_EQ(GetCommandParamCount(COMMANDSET_CHARA, CMD_SHOT), 0);
  EXPECT_EQ(GetCommandParamCount(COMMANDSET_ITEM, 7), 18);
  EXPECT_EQ(GetCommandParamCount(COMMANDSET_ITEM, ITEMCMD_CHANGE_FLOWS), 2);
  // Item types 2..21 are character types 17..36.
  for (int nType = 2; nType < kItemCommandCount; ++nType) {
    // Comparing the name and the count of each pair keeps the two tables from drifting apart.
    EXPECT_EQ(CharaCommandType(COMMANDSET_ITEM, nType), nType + 15);
    EXPECT_STREQ(g_aItemCommandDef[nType].name, g_aCommandDef[nType + 15].name);
    EXPECT_EQ(g_aItemCommandDef[nType].nParams, g_aCommandDef[nType + 15].nParams);
  }
  // Every type's parameters fit inside the command (item types repeat
  // character types).
  for (const COMMANDDEF& def : g_aCommandDef)
    EXPECT_LE(def.nParams, static_cast<int>(cFlowCommand::kInlineParams)) << def.name;
  // Outside the tables: the empty command.
  for (auto [nSet, nType] :
       std::vector<std::pair<int, int>>{{0, -1}, {0, 37}, {1, 22}, {1, -5}, {2, 0}, {-1, 3}}) {
    // GetCommandDef returns a reference, so comparing addresses shows that each case returns row 0
    // of the character table itself. The cases are: a negative type, type 37 just past the last
    // character type 36, item type 22 just past item type 21, and the unknown sets 2 and -1.
    EXPECT_EQ(&GetCommandDef(nSet, nType), &g_aCommandDef[0]) << nSet << "/" << nType;
  }
  // ITEMCMD_CHANGE_FLOWS has no character counterpart (-1). Its 2 parameters, checked above, come
  // from the item table alone.
  EXPECT_EQ(CharaCommandType(COMMANDSET_ITEM, ITEMCMD_CHANGE_FLOWS), -1);
  // The trigger names carry one extra empty entry at kTriggerCount as their end marker, like the
  // label lists below.
  EXPECT_STREQ(g_aTriggerName[kTriggerCount], "");
  EXPECT_STREQ(g_aTriggerName[18], "ステージ開始前");
}

// Channels 1 to 9 map the same whatever the second argument. Only channel 0 depends on it, giving
// 2 for 0 and 3 for 1. want[0] is never read.
TEST(CommandTable, HeldDirectionToMovementDirection) {
  const int want[10] = {-1, 2, 3, 6, 7, 8, 9, 10, 11, 0};
  for (int nChannel = 1; nChannel <= 9; ++nChannel) {
    EXPECT_EQ(InputToDirection(nChannel, 0), want[nChannel]);
    EXPECT_EQ(InputToDirection(nChannel, 1), want[nChannel]);
  }
  EXPECT_EQ(InputToDirection(0, 1), 3);
  EXPECT_EQ(InputToDirection(0, 0), 2);
}

TEST(ShotSettings, OffsetsOfAVolley) {
  cEdShot shot;
  shot.m_nOffsetX = 4;
  shot.m_nOffsetStepX = -3;
  shot.m_nOffsetY = 4;
  shot.m_nOffsetStepY = 3;
  shot.m_bMirrorX = 0;
  shot.m_bMirrorY = 1;
  // The value is 4 + 3 * 2 = 10, negated because m_bMirrorY is set and the second argument is 1.
  // With 0 it stays 10.
  EXPECT_EQ(shot.GetOffsetY(2, 1), -10.0);
  EXPECT_EQ(shot.GetOffsetY(2, 0), 10.0);
  // The value is 4 + (-3) * 2 = -2, not negated: m_bMirrorX is 0 even though the second argument
  // is 1.
  EXPECT_EQ(shot.GetOffsetX(2, 1), -2.0);
}

// nSize comes from std::size in LIST, so each listed name must be a real array, not a pointer. The
// stringized name labels each failure.
struct LabelList {
  const char* pszName;
  const std::string* pList;
  size_t nSize;
  bool bFirstEmpty = false;  // a list whose value 0 has no label
};
#define LIST(name) \
  LabelList { #name, name, std::size(name) }

// Each list holds at least one label and then the empty string as its last entry. No other entry
// may be empty, except index 0 where bFirstEmpty is set.
TEST(LabelLists, EveryListEndsWithTheOnlyEmptyString) {
  const LabelList lists[] = {
      LIST(g_OnOffNames),
      LIST(g_PaletteNames),
      LIST(g_LinkSrcNames),
      LIST(g_LinkSrcCommonNames),
      LIST(g_LinkSrcStageNames),
      LIST(g_LinkSrcNoneNames),
      LIST(g_GraphicKindNames),
      LIST(g_GraphicKindNames2),
      LIST(g_OnOffNames2),
      LIST(g_ShowNames),
      LIST(g_HitKindNames),
      LIST(g_PassFactionNames),
      LIST(g_BlockEffectNames),
      LIST(g_ItemSrcNames),
      LIST(g_ItemSrcCommonNames),
      LIST(g_ScrollModeNames),
      LIST(g_ExtendXNames),
      LIST(g_ExtendYNames),
      LIST(g_CollisionLevelNames),
      LIST(g_HitStepNames),
      LIST(g_BoxAlignNames),
      LIST(g_BoxAlignNames2),
      LIST(g_BoxShowNames),
      LIST(g_BoxColourNames),
      LIST(g_DirectionNames),
      LIST(g_MoveSpecNames),
      LIST(g_WarpSpecNames),
      LIST(g_MoveDirNames),
      LIST(g_CoordKindNames),
      LIST(g_CoordKindNames2),
      LIST(g_RotationNames),
      LIST(g_FaceNames),
      LIST(g_TimingNames),
      LIST(g_TimingNames2),
      LIST(g_JumpNames),
      LIST(g_UnitNames),
      LIST(g_ShotPatternNames),
      LIST(g_ShotCentreNames),
      LIST(g_ShotMoveNames),
      LIST(g_BlockOpNames),
      LIST(g_SummonPaletteNames),
      LIST(g_SummonPaletteNames2),
      LIST(g_SummonFactionNames),
      LIST(g_FlowIdNames),
      LIST(g_FlowTagNames),
      LIST(g_FlowOpNames),
      LIST(g_FlowOpTargetNames),
      LIST(g_ObjectNames),
      LIST(g_ObjectSysNames),
      LIST(g_HeroObjectNames),
      LIST(g_HeroObjectSysNames),
      LIST(g_LeftKindNames),
      LIST(g_RightKindNames),
      LIST(g_VarKindNames),
      LIST(g_PercentModeNames),
      LIST(g_OnlyOnNames),
      LIST(g_Status2FlyNames),
      LIST(g_Status2InvincibleNames),
      LIST(g_Status2GiantNames),
      LIST(g_State3Names),
      LIST(g_KeyCondModeNames),
      LIST(g_KeyStateNames),
      LIST(g_ClearDestNames),
      LIST(g_ClearFacingNames),
      LIST(g_MessagePosNames),
      LIST(g_DurationNames),
      LIST(g_TargetChoiceNames),
      LIST(g_TargetRangeNames),
      LIST(g_CmdPaletteNames),
      LIST(g_CmdPaletteNames2),
      LIST(g_PicturePosNames),
      LIST(g_RunDirNames),
      LIST(g_VisibilityNames),
      LIST(g_ChangeFlowOpNames),
      LIST(g_ChangeFlowIdNames),
      LabelList{"g_CondKindNames", g_CondKindNames, std::size(g_CondKindNames), true},
      LIST(g_CondModeNames),
      LIST(g_DistObjectNames),
      LIST(g_DistAxisNames),
      LIST(g_DistTestNames),
      LIST(g_CharaVarNames),
      LIST(g_OperationNames),
      LIST(g_CompareNames),
      LIST(g_IfNames),
  };
  for (const LabelList& list : lists) {
    ASSERT_GE(list.nSize, 2u) << list.pszName;
    EXPECT_EQ(list.pList[list.nSize - 1], "") << list.pszName;
    for (size_t i = list.bFirstEmpty ? 1 : 0; i + 1 < list.nSize; ++i)
      EXPECT_NE(list.pList[i], "") << list.pszName << "[" << i << "]";
  }
  // These checks pin specific labels to their positions, so a reordering that keeps the shape
  // still fails.
  EXPECT_EQ(std::size(g_CollisionLevelNames) - 1, 19u);
  EXPECT_EQ(g_CollisionLevelNames[9], "レベル10 (速度制限=600)");
  EXPECT_EQ(g_CollisionLevelNames[10], "レベル1 (速度制限=600)");
  EXPECT_EQ(g_FlowIdNames[26], "Z");
  EXPECT_EQ(g_FlowTagNames[1], "a");
}

// Index i belongs to pattern i / 3, slot i % 3. For example, 5 is pattern 1's third slot and 9 is
// pattern 3's first.
TEST(LabelLists, ParameterTablesOfPatternsAndMovementTypes) {
  // Three per pattern / movement type; those without a parameter are empty.
  EXPECT_EQ(g_ShotPatternParams[5].strLabel, "");
  EXPECT_EQ(g_ShotPatternParams[9].strLabel, "間隔(hbl)");
  EXPECT_EQ(g_ShotPatternParams[10].nMax, 50);
  EXPECT_EQ(g_ShotPatternParams[15].nDefault, 6);
  EXPECT_EQ(g_ShotMoveParams[13].nDefault, 999);
  EXPECT_EQ(g_ShotMoveParams[26].nMax, 359);
  EXPECT_EQ(g_ShotMoveParams[29].strLabel, "");
  EXPECT_EQ(g_Status2Props[5].nMax, 10);
  // A property can point at a label list; this compares pointers, so entry 3 must use the very
  // array g_Status2FlyNames.
  EXPECT_EQ(g_Status2Props[3].pLabels, g_Status2FlyNames);
}

}  // namespace
