/*
 * Builds the project that fuzz inputs are read against. SetUpFuzzProject fills g_Database with the
 * sample rows, replaces the two effect tables with one row per kind, and only then builds the
 * derived tables, so they see the final rows. Afterwards it resets the stage globals.
 * ResetFuzzProjectStage also runs after each input, restoring the record and stage globals and
 * regenerating g_CommonPalette. FuzzProjectRefs describes the same tables, with effect row counts
 * set from the kind counts.
 */
#include "fuzz/fuzz_project.h"

#include "records/database.h"
#include "records/effect_db.h"
#include "records/record.h"
#include "records/tests/table_files.h"
#include "stagedata/stage_globals.h"
#include "stagedata/tests/stage_generator.h"

namespace {

// Row k of an effect table of kind k with the kind's default parameters.
template <class Row, size_t N>
void FillEffectKinds(cCheckedVector<Row>& table, const std::array<EFFECTPARAM, N>& params) {
  // The parameter array is laid out kind by kind, so parameter p of kind k is entry k *
  // kEffectParams + p. If kEffectParams were 4, kind 2's parameter 1 would be entry 9.
  constexpr int nKinds = static_cast<int>(N) / kEffectParams;
  table.resize(nKinds);
  for (int k = 0; k < nKinds; ++k) {
    Row& row = table[static_cast<size_t>(k)];
    row.m_nKind = k;
    for (int p = 0; p < kEffectParams; ++p)
      row.m_anParam[p] = params[static_cast<size_t>(k * kEffectParams + p)].nDefault;
  }
}

}  // namespace

void SetUpFuzzProject() {
  FillSampleDatabase(g_Database, 8);
  FillEffectKinds(g_Database.m_CharaEffect, g_CharaEffectParams);
  FillEffectKinds(g_Database.m_ScrEffect, g_ScrEffectParams);
  BuildDatabaseTables();
  ResetFuzzProjectStage();
}

cStageRefs FuzzProjectRefs(const cCommonPalette* pCommon) {
  ValidationContext tables = GeneratorTables();
  // Effect rows are checked against the kind counts rather than the generator's own counts.
  tables.nCharaEffectRows = CHARAEFFECT_KINDS;
  tables.nScrEffectRows = SCREFFECT_KINDS;
  return cStageRefs(tables, 4, pCommon, nullptr);
}

void ResetFuzzProjectStage() {
  ResetRecordGlobals();
  ResetStageGlobals();
  GenerateCommonPalette(g_CommonPalette);
}
