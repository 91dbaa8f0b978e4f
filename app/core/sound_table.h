#pragma once
// The program's sound effects, numbered as the game plays them: 0 .. 16 the
// System record's system sounds, then row k of the Sound table as k + 16.
// Start-up fills both lists; the sound layer makes the sounds from the infos.

#include "app/base/checked_containers.h"
#include "platform/sound/sound_effects.h"

// The system sounds: what the game plays each one for. The project names
// their files in the System record, in this order.
enum : int {
  SE_CURSOR = 0,         // a menu cursor moved
  SE_DECIDE = 1,         // a choice made
  SE_CANCEL = 2,         // back out of a menu
  SE_REFUSED = 3,        // a choice that cannot be made (an empty slot, no replay)
  SE_MENU = 4,           // the pause menu or the game menu opens
  SE_SAVED = 5,          // the game saved in a slot
  SE_RANKING_PAGE = 6,   // the ranking shown, hidden or turned to the next genre
  SE_HIT = 7,            // a character hit by a shot or a character
  SE_MISS = 8,           // the hero dies
  SE_KILLED = 9,         // a computer character killed
  SE_SPRING = 10,        // a spring block launches the hero
  SE_MESSAGE = 11,       // a message window that waits for a key opens
  SE_MESSAGE_KEY = 12,   // the key that ends a message's wait
  SE_TIME_WARNING = 13,  // each second left within the time warning
  SE_STAGE_CLEAR = 14,   // the stage cleared
  SE_EXTRA_LIFE = 15,    // a life gained from the score
  SE_RANKED = 16,        // the run entered in the rankings
};

// Sound row k (k >= 1) is number k + kSoundRowBase: row 1 follows the last
// system sound, and row 0 plays nothing.
inline constexpr int kSoundRowBase = 16;

extern cCheckedVector<SOUNDDATA> g_SoundData;
extern cCheckedVector<SOUNDINFO> g_SoundInfo;
