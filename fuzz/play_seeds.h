#pragma once
// The play target's stages built in code from rows (testing/world_stage.h)
// against the fuzz project: part 2 of the stage in several files that the
// target's game folder holds, and the seeds that reach what the stages of
// the tests and of the sample never do: every effect kind with its
// parameters on every display, a crowd, a sight that changes every frame
// and every way a stage ends.

#include <string>
#include <vector>

// Stored names of the input's stage: a stage of one file, and part 1 of a
// stage in several files, whose part 2 lies beside it.
inline constexpr const char* kPlayStagePath = "data\\stg4\\fuzz.stg4_695";
inline constexpr const char* kPlayFirstPartPath = "data\\stg4\\fuzz-1.stg4_695";
inline constexpr const char* kPlaySecondPartPath = "data\\stg4\\fuzz-2.stg4_695";

// The file of part 2: a small stage whose hero walks and jumps as the test
// world's does, a pacer and a coin; after half a second its stage is cleared
// with the next part asked for, which does not exist (the last part).
std::string PlaySecondPartFile();

struct PLAYSEED {
  std::string strName;
  std::string strInput;
};

// Computer characters of the crowded seed.
inline constexpr int kPlayCrowd = 256;

// The seeds, each named for what it reaches:
//   effects_<display>_<parameters>: on each display, a character of each
//     effect kind at life size and one at twice its size, the hero running
//     each screen effect kind in turn, with the rows' default parameters, or
//     rows whose values sweep their kinds' ranges up or down;
//   crowd: kPlayCrowd pacers, half of them of another faction, on four
//     floors, all active, at two sub-steps a frame;
//   sight_<display>: the hero's sight, of another shape on each display,
//     made another size by a flow every frame while the hero walks;
//   end_<game>: a stage cleared after half a second (a story, a challenge,
//     free play of part 1 going on to part 2, the replay of a free play) or
//     a hero that dies at once (a story of two lives with the retry menu,
//     free play of one life), with the decide button pressed now and then.
std::vector<PLAYSEED> PlayReachSeeds();
