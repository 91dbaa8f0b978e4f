#pragma once
// The stages of the test world, built in code from rows of text into
// g_Stage (and g_StageStart): a new stage record with its size, blocks,
// hero, characters and items, and the collision level when given. Nothing
// here draws or needs a test framework, so the fuzz seeds build the same
// stages.
//
// Stage rows: '#' a solid block, 'X' a block that is fatal to the hero,
// 'H' the hero (with flows: the arrows walk while held, button 1 jumps,
// higher while held, and stage variable 1 counts the jumps), '$' a coin
// (an item taken on touch that adds kCoinScore to the score), 'E' a pacer
// (a harmless computer character that paces its ground at a pixel a frame),
// 'L' a lift (a flying block character that goes right for a second at a
// pixel a frame, then left as long), '.' nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class cEdChara;
class cEdStage;

inline constexpr int kCoinScore = 100;

// Player 1's input words.
inline constexpr uint16_t kKeyLeft = 1;
inline constexpr uint16_t kKeyRight = 2;
inline constexpr uint16_t kKeyUp = 4;
inline constexpr uint16_t kKeyDown = 8;
inline constexpr uint16_t kButtonJump = 1;

// A character of the kind (CHARAKIND_*) placed on map cell (x, y) with
// picture 1, the rest as a new record has it.
cEdChara& PlaceWorldChara(cEdStage& stage, int nKind, size_t x, size_t y);
// The hero's flows as the world gives them (also for other tests' heroes).
void AddWorldHeroFlows(cEdChara& hero);
// The pierced crowd: nCharas computer characters of faction 1 piled on map
// cell (x, y), flying and standing still, active wherever they are, with hit
// points enough for hours of hits, and on the same cell a gunner of the
// hero's faction that fires kPiercingVolley piercing shots of power 1 in
// every frame, which stay where they are fired for kPiercingLife tenths of
// a second and spare the hero. The stage soon holds as many shots as it
// may (kMaxLiveShots), all over the pile, and each shot that comes hits
// every character of it once; no hit makes a character invincible.
inline constexpr int kPiercingVolley = 20;
inline constexpr int32_t kPiledHp = 999999;  // the most a character has
inline constexpr int kPiercingLife = 70;
void PlacePiercedCrowd(cEdStage& stage, int nCharas, size_t x, size_t y);
// g_Stage (and g_StageStart) built from rows: a new stage record with its
// size, blocks and hero, and the collision level when given.
void BuildWorldStage(const std::vector<std::string>& rows, std::optional<int> nLevel = {});
