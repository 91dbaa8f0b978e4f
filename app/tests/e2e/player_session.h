#pragma once
// The end-to-end harness: the real player on a private X server.
//
// cXServer starts its own Xvfb (any free display) for the test, so tests may
// run side by side. A test whose server did not start skips, except in CI
// (the environment variable CI set, as CI services and .ci/run set it):
// there the failure to start is a fatal failure of the test that made the
// server (a fixture's test does not run), so that the end-to-end tests
// cannot pass by running nothing.
//
// cPlayerSession runs the player binary in a game folder on that display and
// talks to it the way a user would: it finds windows by their title, focuses
// them and types keys (xdotool), takes screenshots (ImageMagick's import) and
// reads the figures the player writes to its stats file (PLAYER_STATS_FILE).
// Every wait has a deadline and polls its condition; nothing sleeps blindly.
//
// Extending: a test makes a game folder (MakeSampleGameFolder), starts a
// session in it, then uses WaitFor* and the key and screenshot helpers.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Texts in this harness are UTF-8 (window titles, key names); write them as
// u8 literals and pass them through Utf8.
inline std::string Utf8(const char8_t* psz) { return reinterpret_cast<const char*>(psz); }

// Window titles of the sample game.
inline const std::string kCreateDataCaption = Utf8(u8"デフォルトデータ作成の確認");
inline const std::string kSampleGameTitle = Utf8(u8"サンプルアドベンチャー");

class cXServer {
 public:
  cXServer();
  ~cXServer();
  cXServer(const cXServer&) = delete;
  cXServer& operator=(const cXServer&) = delete;

  bool IsRunning() const { return m_nDisplay >= 0; }
  // Ends the server at once, as a crash of it would; its clients lose their
  // connection.
  void Kill();
  std::string Display() const { return ":" + std::to_string(m_nDisplay); }
  // Runs a command line with DISPLAY set; its standard output, or "" when
  // it failed.
  bool Run(const std::string& strCommand, std::string* pOutput = nullptr) const;

 private:
  // Starts Xvfb and reads the display it took; why not, "" when it did.
  std::string Start();

  pid_t m_pid = -1;
  int m_nDisplay = -1;
};

// How long a test waits for a state the player reports: what a slow build
// on a busy machine needs, with room to spare. Only a failure waits it out.
inline constexpr int kStateWaitMs = 120000;

// Polls cond every 20 ms until it holds or nTimeoutMs passed.
bool WaitUntil(const std::function<bool()>& cond, int nTimeoutMs);

// How soon a close must end the player: at once, but on a busy machine a
// process takes a while to end, and under the sanitizers the leak check at
// the exit alone takes longer.
#if defined(PLAYER_E2E_SLOW_BUILD)
inline constexpr int kExitWithinMs = 15000;
#else
inline constexpr int kExitWithinMs = 3000;
#endif

// A fresh temporary folder holding the sample game as it ships (default\,
// System.ini, bmp\, wave\, bgm\); removed by RemoveFolder.
std::string MakeSampleGameFolder();
void RemoveFolder(const std::string& strFolder);

// What the player writes to its stats file.
struct PLAYERSTATS {
  uint32_t dwMs = 0;
  int nFrames = 0;
  int nShown = 0;
  int nScene = -1;
  int bActive = 0;
  uint64_t nHanded = 0;   // frames handed over to be shown, numbered from 1
  uint64_t nShowing = 0;  // the number of the last one that reached the window
  uint64_t nKeys = 0;     // presses and releases of keys the player has taken
};

class cPlayerSession {
 public:
  // Starts the player in the folder on the server; extra environment
  // variables as "NAME=value" (replacing the harness's own, e.g.
  // PLAYER_STATS_FILE), a bare "NAME" unsets one. A launcher is a command line that runs the rest
  // of its arguments (the player and its arguments), such as ReadOnlyLauncher.
  cPlayerSession(const cXServer& server, const std::string& strFolder,
                 std::vector<std::string> extraEnv = {}, std::vector<std::string> args = {},
                 std::vector<std::string> launcher = {});
  ~cPlayerSession();  // kills the player if it still runs
  cPlayerSession(const cPlayerSession&) = delete;
  cPlayerSession& operator=(const cPlayerSession&) = delete;

  // The visible windows with a class: their ids and titles.
  std::vector<std::pair<uint64_t, std::string>> VisibleWindows() const;
  // The id of a visible window with this title, 0 when none.
  uint64_t FindWindow(const std::string& strTitle) const;
  // The titles of the visible windows, for a failure message.
  std::string DescribeWindows() const;
  uint64_t WaitForWindow(const std::string& strTitle, int nTimeoutMs) const;
  // A first start in a fresh folder: answers the default-data question yes
  // and returns the game's window, 0 when either did not appear in time
  // (which one is written to stderr).
  uint64_t AnswerFirstStart(int nTimeoutMs) const;
  // Focuses the window and types the keys (xdotool key names, e.g. "Return",
  // "Escape", "Down", "z").
  bool SendKeys(uint64_t nWindow, const std::string& strKeys) const;
  // Taps each key in turn, a frame of the game reading each (the scenes
  // read the keyboard's state once a frame; a tap is latched for the next).
  // A key that ends the program ends them; one that stops the frames (a
  // dialog) must be the last.
  bool TapKeys(uint64_t nWindow, const std::vector<std::string>& keys) const;
  // Focuses the window and types UTF-8 text (xdotool type), characters that
  // no key of the keyboard map has included. No single quotes.
  bool TypeText(uint64_t nWindow, const std::string& strUtf8) const;
  // Holds one key down while the game runs nFrames frames (a held key moves
  // the hero), then lets it go.
  bool HoldKey(uint64_t nWindow, const std::string& strKey, int nFrames) const;
  // Focuses the window and presses the keys, leaving them held.
  bool PressKeys(uint64_t nWindow, const std::vector<std::string>& keys) const;
  // Lets the keys go, wherever the keyboard focus is now.
  bool ReleaseKeys(const std::vector<std::string>& keys) const;
  // Gives the window the keyboard focus.
  bool Focus(uint64_t nWindow) const;
  // The window that has the keyboard focus, 0 when none.
  uint64_t FocusedWindow() const;
  // The root window, 0 when not found. The server has no window manager:
  // focusing the root takes the focus from the player's window, as a click
  // on another program would.
  uint64_t RootWindow() const;
  // Waits until the game has run nFrames more frames than it had run when
  // called; false at once when the player ended.
  bool WaitForFrames(int nFrames, int nTimeoutMs) const;
  // Waits until every frame handed over to be shown when called has reached
  // the window: a screenshot then shows at least what was drawn by then,
  // however far the main thread of a busy machine lags behind; false at
  // once when the player ended.
  bool WaitForShown(int nTimeoutMs) const;

  bool ReadStats(PLAYERSTATS& stats) const;
  bool WaitForScene(int nScene, int nTimeoutMs) const;
  // Waits until the player has its window active (it runs frames) or not.
  bool WaitForActive(bool bActive, int nTimeoutMs) const;

  // A 640 x 480 screenshot of the window as RGB bytes, empty on failure.
  std::vector<uint8_t> Screenshot(uint64_t nWindow) const;
  // A screenshot once the game has run nFrames further frames and they
  // reached the window; empty on failure.
  std::vector<uint8_t> ScreenshotAfter(uint64_t nWindow, int nFrames) const;
  static uint32_t PixelAt(const std::vector<uint8_t>& rgb, int nWidth, int x, int y);

  // The processes the player has started (its children now).
  std::vector<pid_t> Children() const;
  // Sends the player a signal, as a second copy or the system would.
  bool Signal(int nSignal) const;
  // Whether the player still runs, and its exit status once it ended (-1
  // while running, 128 + signal when killed).
  bool IsRunning();
  bool WaitForExit(int nTimeoutMs);
  int ExitStatus() const { return m_nExitStatus; }
  // The most memory the player has had resident so far, in kB (0 when not
  // running).
  long PeakResidentKb() const;
  // What the player wrote to stderr.
  std::string ErrorOutput() const;
  const std::string& Folder() const { return m_strFolder; }

 private:
  // Whether the player has ended (its status not yet taken).
  bool HasEnded() const;

  const cXServer& m_server;
  std::string m_strFolder;
  std::string m_strStats;
  std::string m_strStderr;
  pid_t m_pid = -1;
  int m_nExitStatus = -1;
};

// Pixels that differ in a rectangle (a square when no height is given) of
// two screenshots (cPlayerSession::Screenshot).
int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0,
                    int nWidth, int nHeight = 0);

// A launcher that runs the player with the folder on a read-only file system
// of its own (a private mount namespace of a user namespace); empty when this
// machine allows none.
std::vector<std::string> ReadOnlyLauncher(const std::string& strFolder);

// Runs a function with the folder as the working folder; its result.
template <class Fn>
auto InFolder(const std::string& strFolder, Fn fn) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(strFolder);
  auto result = fn();
  std::filesystem::current_path(previous);
  return result;
}

class cEdStage;
// Makes the game's data from default\ as a first start does (so no question
// comes), loads the sample's first stage, lets edit change it and writes it
// as data\stg4\<strName>.stg4_695. When patch is given, it may then change
// the bytes written (a file no editor writes), the stage as written still
// loaded and the program's, and they are written back. False when a step,
// edit or patch failed.
bool WriteStageVariant(const std::string& strFolder, const std::string& strName,
                       const std::function<bool(cEdStage&)>& edit,
                       const std::function<bool(cEdStage&, std::string&)>& patch = {});

// Reads a file of the folder (native path relative to it), "" when missing.
std::string ReadFolderFile(const std::string& strFolder, const std::string& strName);
// Sets a key of the folder's "System.ini"; false when the key is not there.
bool SetSystemIniKey(const std::string& strFolder, const std::string& strKey,
                     const std::string& strValue);
