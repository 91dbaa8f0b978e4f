#pragma once
// The project a stage, replay or common palette is read against in the fuzz
// targets: the sample database of the tests (eight rows per table, but for
// the effect tables, whose row k is of kind k with the kind's default
// parameters) and the common palette of the stage generator, which the
// seeds' links name.

#include "stagedata/stage_refs.h"

class cCommonPalette;

// Fills g_Database and g_CommonPalette (once, from FuzzTargetSetUp).
void SetUpFuzzProject();
// Puts the stage globals back and the common palette in again, after an input.
void ResetFuzzProjectStage();
// Refs over the fuzz project's tables and the common palette given: a stage
// written with them keeps every row of the project it names.
cStageRefs FuzzProjectRefs(const cCommonPalette* pCommon);
