/*
 * Loads or defaults the key configuration, then turns keyboard and joystick state into each
 * player's direction bits, button bits and keypad code once per frame. PollFixed or PollConfigured
 * (whichever bUseConfig allows) fills m_wDir, m_wButtons and m_nKeypad. RecordHistory,
 * UpdateKeyEvents, ApplyRepeat and LatchButtons then read or change those fields, so each sees
 * whatever an earlier call left in them. Joystick reads go through ReadJoystick's per-joystick
 * retry counters. Mouse press edges share one memory across every MOUSESTATE.
 */
#include "platform/input/input_state.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/base/file_system.h"
#include "app/base/report_log.h"
#include "platform/input/input_sdl.h"
#include "platform/input/virtual_keys.h"

KEYCONFIG g_KeyConfig{};
cInputStateList g_InputStates(1);

// ---------------------------------------------------------------------------
// Key configuration

namespace {

// Little-endian decoding byte by byte, so the result does not depend on the host's byte order.
int32_t ReadInt32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
uint16_t ReadUInt16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int LoadKeyConfig(std::string_view storedPath, KEYCONFIG& cfg) {
  const std::string strPath(storedPath);
  FILE* fp = OpenFile(storedPath, "rb");
  if (fp == nullptr) {
    ReportLog("%s がないため、標準のキー設定を使います", strPath.c_str());
    return 0;
  }
  // One byte more than the record, so an overlong file shows up as nRead > 108.
  unsigned char buf[sizeof(KEYCONFIG) + 1];
  const size_t nRead = std::fread(buf, 1, sizeof(buf), fp);
  std::fclose(fp);
  if (nRead < sizeof(KEYCONFIG)) {
    ReportLog("%s が短すぎます (%d / %d バイト)。標準のキー設定を使います", strPath.c_str(),
              int(nRead), int(sizeof(KEYCONFIG)));
    return 0;
  }
  if (nRead > sizeof(KEYCONFIG))
    ReportLog("%s が %d バイトを超えています。先頭の %d バイトだけを読みます", strPath.c_str(),
              int(sizeof(KEYCONFIG)), int(sizeof(KEYCONFIG)));

  // File layout: 12 entries of 8 bytes (device at +0, code at +4, pad at +6), so entry 3 starts at
  // byte 24; then entry count at 96, joystick count at 100, use flag at 104. The entry count is
  // not bounded here; PollConfigured bounds it.
  KEYCONFIG loaded{};
  for (int k = 0; k < kKeyEntryCount; ++k) {
    loaded.aEntry[k].nDevice = ReadInt32(buf + 8 * k);
    loaded.aEntry[k].wCode = ReadUInt16(buf + 8 * k + 4);
    loaded.aEntry[k].wPad = ReadUInt16(buf + 8 * k + 6);
  }
  loaded.nEntryCount = ReadInt32(buf + 96);
  loaded.nJoystickCount = ReadInt32(buf + 100);
  loaded.bUseConfig = ReadInt32(buf + 104);
  // A count of 20 becomes 8 and -1 becomes 0, so PollConfigured never indexes past the joystick
  // arrays.
  if (loaded.nJoystickCount < 0 || loaded.nJoystickCount > kMaxJoysticks) {
    ReportLog("%s のジョイスティック数 %d を %d にします", strPath.c_str(), loaded.nJoystickCount,
              std::clamp<int32_t>(loaded.nJoystickCount, 0, kMaxJoysticks));
    loaded.nJoystickCount = std::clamp<int32_t>(loaded.nJoystickCount, 0, kMaxJoysticks);
  }
  // cfg is written only after a whole record was read.
  cfg = loaded;
  return 1;
}

void SetDefaultKeyConfig(KEYCONFIG& cfg) {
  static constexpr uint16_t kCodes[kKeyEntryCount] = {
      vkey::kLeft, vkey::kRight, vkey::kUp, vkey::kDown, vkey::kZ, vkey::kX,
      vkey::kC,    vkey::kV,     vkey::kA,  vkey::kS,    vkey::kD, vkey::kF};
  // Arrows for left, right, up, down, then Z X C V A S D F for buttons 0..7, matching PollFixed;
  // bUseConfig 0 keeps the fixed layout in use.
  cfg = KEYCONFIG{};
  for (int k = 0; k < kKeyEntryCount; ++k)
    cfg.aEntry[k] = KEYENTRY{kKeyDeviceKeyboard, kCodes[k], 0};
  cfg.nEntryCount = kKeyEntryCount;
  cfg.nJoystickCount = 1;
  cfg.bUseConfig = 0;
}

// ---------------------------------------------------------------------------
// Polling

cInputState::cInputState()
    : m_DirEvents(kDirEventLists, std::vector<KEYEVENT>(kKeyEvents, KEYEVENT{0, 0})),
      m_ButtonEvents(kButtonEventLists, std::vector<KEYEVENT>(kKeyEvents, KEYEVENT{0, 0})) {
  ClearHistory();
}

void cInputState::InitButtonMasks() {
  // Identity mapping: joystick button i sets bit i of m_wButtons.
  for (int i = 0; i < 8; ++i) m_wJoyButtonMask[i] = uint16_t(1u << i);
}

void cInputState::SetRepeat(uint32_t nDelay, uint32_t nInterval) {
  m_nRepeatDelay = nDelay;
  // Keeps ApplyRepeat's modulo from dividing by zero.
  m_nRepeatInterval = std::max<uint32_t>(nInterval, 1);
}

bool cInputState::ReadJoystick(int nJoystick, int nRetryFrames, JOYREADING& out) {
  if (nJoystick < 0 || nJoystick >= kMaxJoysticks) return false;
  // Each joystick keeps its own retry count: one that is missing must not
  // hold back the others.
  int32_t& bOK = m_abJoyOK[nJoystick];
  int32_t& nRetry = m_anJoyRetry[nJoystick];
  // While failed, skips the read and counts down; with nRetryFrames 60 a failure sets 120, the
  // next 120 calls return false, and the 121st reads again.
  if (!bOK && nRetry >= 1) {
    --nRetry;
    return false;
  }
  if (InputDevices().ReadJoystick(nJoystick, out)) {
    bOK = 1;
    return true;
  }
  bOK = 0;
  // Doubling is done in 64 bits and clamped, so a huge count cannot overflow and a negative one
  // retries on the next call.
  nRetry = int32_t(std::clamp<int64_t>(int64_t(nRetryFrames) * 2, 0, INT32_MAX));
  return false;
}

int cInputState::PollFixed(int nJoystick, int nFlags, int nRetryFrames) {
  if (g_KeyConfig.bUseConfig) return 0;
  const cInputDevices& dev = InputDevices();

  bool bJoyDir = false;
  bool bJoyButtons = false;
  JOYREADING joy;
  // ReadJoystick runs before the flag test, so retry counts advance even when bit 0 is clear.
  // Keypad code: 5 is centre, ±1 horizontally, ±3 vertically; stick left and up gives 4 - 3 = 1.
  if (ReadJoystick(nJoystick, nRetryFrames, joy) && (nFlags & 1)) {
    m_nKeypad = 5;
    m_wDir = 0;
    if (joy.dwX <= kAxisLowMax) {
      m_wDir = kDirLeft;
      m_nKeypad = 4;
    } else if (joy.dwX >= kAxisHighMin) {
      m_wDir = kDirRight;
      m_nKeypad = 6;
    }
    if (joy.dwY <= kAxisLowMax) {
      m_wDir |= kDirUp;
      m_nKeypad -= 3;
    } else if (joy.dwY >= kAxisHighMin) {
      m_wDir |= kDirDown;
      m_nKeypad += 3;
    }
    // Directions and buttons fall back to the keyboard separately: only a group the stick left
    // empty is read from keys.
    bJoyDir = m_nKeypad != 5;
    m_wButtons = 0;
    for (int i = 0; i < 8; ++i)
      if (joy.dwButtons & m_wJoyButtonMask[i]) m_wButtons |= uint16_t(1u << i);
    bJoyButtons = m_wButtons != 0;
  }
  // Without bit 1, fields the stick did not set keep their previous values.
  if (!(nFlags & 2)) return 1;

  if (!bJoyDir) {
    static constexpr struct {
      int nKey;
      uint16_t wBit;
      int nStep;
    } kDirKeys[] = {{vkey::kLeft, kDirLeft, -1},
                    {vkey::kRight, kDirRight, 1},
                    {vkey::kUp, kDirUp, -3},
                    {vkey::kDown, kDirDown, 3}};
    // Unlike the configured map, opposite keys both count: Left with Right sets bits 3 and leaves
    // the keypad code at 5.
    m_nKeypad = 5;
    m_wDir = 0;
    for (const auto& k : kDirKeys) {
      if (dev.IsKeyDown(k.nKey)) {
        m_wDir |= k.wBit;
        m_nKeypad += k.nStep;
      }
    }
  }
  if (!bJoyButtons) {
    static constexpr int kButtonKeys[8] = {vkey::kZ, vkey::kX, vkey::kC, vkey::kV,
                                           vkey::kA, vkey::kS, vkey::kD, vkey::kF};
    m_wButtons = 0;
    for (int i = 0; i < 8; ++i)
      if (dev.IsKeyDown(kButtonKeys[i])) m_wButtons |= uint16_t(1u << i);
  }
  return 1;
}

int cInputState::PollConfigured(int nPlayers, int nRetryFrames) {
  if (!g_KeyConfig.bUseConfig) return 0;
  const cInputDevices& dev = InputDevices();

  // Clamped again because g_KeyConfig can be changed in memory after loading.
  const int nJoysticks = std::clamp<int32_t>(g_KeyConfig.nJoystickCount, 0, kMaxJoysticks);
  JOYREADING aReading[kMaxJoysticks];
  bool abRead[kMaxJoysticks] = {};
  // Every counted joystick is read before the player check, so their retry counts advance on each
  // call.
  for (int j = 0; j < nJoysticks; ++j) abRead[j] = ReadJoystick(j, nRetryFrames, aReading[j]);

  // The file holds one key map.
  if (nPlayers < 1) return 1;

  // Device 8 is the keyboard; any other device must be a counted joystick whose read succeeded.
  // Axis codes are tested only for direction entries, and the code is always also tested as a
  // button mask, so code 1024 is pressed by button 10.
  auto IsPressed = [&](const KEYENTRY& e, bool bAxes) {
    if (e.nDevice == kKeyDeviceKeyboard) return dev.IsKeyDown(e.wCode);
    if (e.nDevice < 0 || e.nDevice >= nJoysticks || !abRead[e.nDevice]) return false;
    const JOYREADING& r = aReading[e.nDevice];
    if (bAxes && IsAxisPressed(r, e.wCode)) return true;
    return (r.dwButtons & e.wCode) != 0;
  };

  const KEYENTRY* e = g_KeyConfig.aEntry;
  m_nKeypad = 5;
  m_wDir = 0;
  m_wButtons = 0;
  // The else-if makes left win over right and up over down.
  if (IsPressed(e[0], true)) {
    m_wDir |= kDirLeft;
    m_nKeypad -= 1;
  } else if (IsPressed(e[1], true)) {
    m_wDir |= kDirRight;
    m_nKeypad += 1;
  }
  if (IsPressed(e[2], true)) {
    m_wDir |= kDirUp;
    m_nKeypad -= 3;
  } else if (IsPressed(e[3], true)) {
    m_wDir |= kDirDown;
    m_nKeypad += 3;
  }
  // Entries from 4 on map to buttons 0, 1, ...; a count of 6 gives buttons 0 and 1, and a count of
  // 4 or below (negative included) gives none.
  const int nEntries = std::min<int32_t>(g_KeyConfig.nEntryCount, kKeyEntryCount);
  for (int j = 0; j + 4 < nEntries; ++j)
    if (IsPressed(e[4 + j], false)) m_wButtons |= uint16_t(1u << j);
  return 1;
}

// Each code is one exact value; a combined code such as 256|1024 matches no case and returns 0.
int cInputState::IsAxisPressed(const JOYREADING& r, uint32_t nCode) {
  switch (nCode) {
    case kAxisXLow:
      return r.dwX <= kAxisLowMax;
    case kAxisXHigh:
      return r.dwX >= kAxisHighMin;
    case kAxisYLow:
      return r.dwY <= kAxisLowMax;
    case kAxisYHigh:
      return r.dwY >= kAxisHighMin;
    default:
      return 0;
  }
}

// Left wins over right and up over down: bits 15 give 1, bits 3 give 4.
int cInputState::GetKeypadDirection(uint16_t wDir) {
  int n = (wDir & kDirLeft) ? 4 : (wDir & kDirRight) ? 6 : 5;
  if (wDir & kDirUp)
    n -= 3;
  else if (wDir & kDirDown)
    n += 3;
  return n;
}

// ---------------------------------------------------------------------------
// Histories and event lists

void cInputState::ClearHistory() {
  for (auto& ring : m_History)
    for (auto& run : ring) run = INPUTRUN{0, 0};
  m_nHistoryHead[0] = m_nHistoryHead[1] = 0;
}

// Each channel is a ring of 32 runs. An unchanged value lengthens the head run (saturating at
// INT32_MAX); a change advances the head, overwriting the oldest run.
void cInputState::RecordHistory() {
  const uint16_t aValue[2] = {m_wDir, m_wButtons};
  for (int ch = 0; ch < 2; ++ch) {
    INPUTRUN& head = m_History[ch][m_nHistoryHead[ch]];
    if (head.wValue == aValue[ch]) {
      if (head.nFrames < INT32_MAX) ++head.nFrames;
    } else {
      m_nHistoryHead[ch] = (m_nHistoryHead[ch] + 1) % kHistoryRuns;
      m_History[ch][m_nHistoryHead[ch]] = INPUTRUN{aValue[ch], 1};
    }
  }
}

// Walks back from the head, subtracting run lengths. With head A for 3 frames and before it B for
// 5, four frames ago starts at 5 remaining, skips A leaving 2, and stops in B. Cleared runs have 0
// frames and are always skipped.
uint16_t cInputState::GetHistoryValue(int nChannel, int nFramesAgo) const {
  if (nChannel < 0 || nChannel > 1) return 0;
  int nIndex = m_nHistoryHead[nChannel];
  int64_t nRemaining = int64_t(nFramesAgo) + 1;  // no overflow at INT_MAX
  for (int i = 0; i < kHistoryRuns; ++i) {
    const INPUTRUN& run = m_History[nChannel][nIndex];
    if (run.nFrames < nRemaining) {
      nRemaining -= run.nFrames;
      nIndex = (nIndex + kHistoryRuns - 1) % kHistoryRuns;
    }
  }
  return m_History[nChannel][nIndex].wValue;
}

void cInputState::ClearKeyEvents() {
  m_DirEvents.assign(kDirEventLists, std::vector<KEYEVENT>(kKeyEvents, KEYEVENT{0, 0}));
  m_ButtonEvents.assign(kButtonEventLists, std::vector<KEYEVENT>(kKeyEvents, KEYEVENT{0, 0}));
}

// The list is newest first. A change of state shifts every entry back one, dropping the oldest,
// and starts a 1-frame entry; an unchanged state lengthens the newest.
void cInputState::PushKeyEvent(std::vector<KEYEVENT>& list, uint16_t wValue, uint16_t wTarget,
                               bool bBitwise) {
  const bool bHolds = bBitwise ? (wValue & wTarget) != 0 : wValue == wTarget;
  if (list.empty()) list.assign(kKeyEvents, KEYEVENT{0, 0});
  KEYEVENT& newest = list.front();
  if ((newest.nState != 0) != bHolds) {
    std::move_backward(list.begin(), list.end() - 1, list.end());
    list.front() = KEYEVENT{bHolds ? 1 : 0, 1};
  } else if (newest.nFrames < INT32_MAX) {
    ++newest.nFrames;
  }
}

void cInputState::UpdateKeyEvents() {
  // Exact direction values: none, left, right, up, down, up-left, down-left, up-right, down-right;
  // list 9 below holds while any direction bit is set.
  static constexpr uint16_t kDirTargets[kDirEventLists - 1] = {0, 1, 2, 4, 8, 5, 9, 6, 10};
  // The fixed indexes below need every list present, so short outer vectors are rebuilt.
  if (m_DirEvents.size() < size_t(kDirEventLists) ||
      m_ButtonEvents.size() < size_t(kButtonEventLists))
    ClearKeyEvents();
  for (int i = 0; i < kDirEventLists - 1; ++i)
    PushKeyEvent(m_DirEvents[i], m_wDir, kDirTargets[i], false);
  PushKeyEvent(m_DirEvents[9], m_wDir, 15, true);
  // Button list 0 holds while no button is down; lists 1..8 follow one button bit each.
  PushKeyEvent(m_ButtonEvents[0], m_wButtons, 0, false);
  for (int i = 1; i < kButtonEventLists; ++i)
    PushKeyEvent(m_ButtonEvents[i], m_wButtons, uint16_t(1u << (i - 1)), true);
}

// ---------------------------------------------------------------------------
// Menu helpers

void cInputState::ApplyRepeat() {
  // m_wDirShift keeps the unmasked directions of the last four calls, one nibble each; the low
  // nibble before the shift is the previous call's.
  const uint16_t wPrevious = m_wDirShift & 15;
  m_wDirShift = uint16_t((m_wDirShift << 4) | m_wDir);
  const uint32_t nInterval = std::max<uint32_t>(m_nRepeatInterval, 1);

  // A change on an axis resets its count and lets the bits through, so a fresh press or a release
  // shows at once. With delay 18 and interval 6, a held direction is then hidden for counts 1..17
  // and shows at 18, 24, 30, ...
  auto Axis = [&](uint16_t wBits, int32_t& nCount) {
    if ((m_wDir & wBits) != (wPrevious & wBits)) {
      nCount = 0;
      return;
    }
    if (nCount < INT32_MAX) ++nCount;
    const uint32_t n = uint32_t(std::max<int32_t>(nCount, 0));
    if (n < m_nRepeatDelay || n % nInterval != 0) m_wDir &= uint16_t(~wBits);
  };
  Axis(kDirLeft | kDirRight, m_nRepeatCountH);
  Axis(kDirUp | kDirDown, m_nRepeatCountV);
}

void cInputState::LatchButtons(int nMask) {
  // Only the low 8 bits count; a mask of 0 means all eight buttons.
  const uint16_t wMask = (nMask & 0xFF) ? uint16_t(nMask & 0xFF) : uint16_t(0xFF);
  const uint16_t wHeld = m_wButtons & wMask;
  // The first frame with a masked button held passes and latches. Later held frames clear those
  // buttons, and a frame with none held unlatches, so a held button reports once.
  if (!m_bLatch) {
    if (wHeld) m_bLatch = 1;  // this press passes
  } else if (wHeld) {
    m_wButtons &= uint16_t(~wMask);
  } else {
    m_bLatch = 0;
  }
}

// ---------------------------------------------------------------------------
// Mouse

namespace {
// Whether a press of each button has been reported, shared by every caller.
std::atomic<bool> g_abMousePressReported[2];
}  // namespace

int UpdateMouseButtons(MOUSESTATE& state, int nFlags) {
  const cInputDevices& dev = InputDevices();
  const int32_t bPrevLeft = state.bLeft;
  const int32_t bPrevRight = state.bRight;
  if (nFlags & 1) {
    state.bLeft = dev.IsMouseButtonDown(0);
    state.bRight = dev.IsMouseButtonDown(1);
  }
  if (nFlags & 2) {
    int32_t* apPressed[2] = {&state.bLeftPressed, &state.bRightPressed};
    for (int b = 0; b < 2; ++b) {
      // exchange returns the previous flag, so only the first caller after the button went down
      // sees a press; releasing clears the memory for the next press.
      if (dev.IsMouseButtonDown(b)) {
        *apPressed[b] = !g_abMousePressReported[b].exchange(true);
      } else {
        g_abMousePressReported[b] = false;
        *apPressed[b] = 0;
      }
    }
  }
  if (nFlags & 4) {
    // Compares against the held flags of the previous call, so it reports a release only when bit
    // 0 has refreshed bLeft and bRight.
    state.bLeftReleased = bPrevLeft == 1 && state.bLeft == 0;
    state.bRightReleased = bPrevRight == 1 && state.bRight == 0;
  }
  return 1;
}

void ResetInputGlobals() {
  InputDevices().Reset();
  ForgetPressedKeys();
  g_KeyConfig = KEYCONFIG{};
  for (auto& b : g_abMousePressReported) b = false;
  g_InputStates = cInputStateList(1);
}
