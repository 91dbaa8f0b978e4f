// Path helpers on stored paths (CP932, backslashes) and on paths as the file
// system and the command line give them (slashes).

#include "app/base/path_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/base/file_system.h"
#include "testing/game_folder.h"

TEST(PathUtils, ExtensionsAndSuffixes) {
  std::string s;
  EXPECT_EQ(ChangeExtension(s, "a.b\\c", "txt"), 1);
  EXPECT_EQ(s, "a.txt");  // the last '.' may lie in a folder name
  // Everything after the last '.' is replaced, including an underscore and a version number.
  EXPECT_EQ(ChangeExtension(s, "x.stg4_695", "stg4"), 1);
  EXPECT_EQ(s, "x.stg4");
  EXPECT_EQ(ChangeExtension(s, "x.bmp", nullptr), 1);
  EXPECT_EQ(s, "x");
  // Without a '.', the output is a copy of the input and the result is 0.
  EXPECT_EQ(ChangeExtension(s, "noext", "txt"), 0);
  EXPECT_EQ(s, "noext");

  EXPECT_EQ(GetExtension(s, "rpl.rpl4_695"), 1);
  EXPECT_EQ(s, "rpl4_695");
  EXPECT_EQ(GetExtension(s, "none"), 0);

  s = "dir\\a.b.c";
  EXPECT_EQ(StripExtension(s), 1);
  EXPECT_EQ(s, "dir\\a.b");
  s = "plain";
  EXPECT_EQ(StripExtension(s), 0);

  // The two numbers are joined after an underscore before the extension: 0 and 3 give "_03", and 1
  // and 2 give "_12".
  EXPECT_EQ(AddNumberSuffix(s, "rpl.rpl4_695", 0, 3), 1);
  EXPECT_EQ(s, "rpl_03.rpl4_695");
  // A path without an extension gets no suffix.
  EXPECT_EQ(AddNumberSuffix(s, "rpl", 0, 3), 0);
}

TEST(PathUtils, StripDirectoryKeepsDoubleByteNamesWhole) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"data\\stg4\\w01.stg4_695", "w01.stg4_695"},
      {"ソ", "ソ"},  // 83 5C: no separator in it
      {"data\\ソフト", "ソフト"},
      {"noseparator", "noseparator"},
      {"trailing\\", ""},
      {"data/stg4/w01.stg4_695", "w01.stg4_695"},
      {"/home/a\\b/c.txt", "c.txt"},
      {"data\\x/ソフト", "ソフト"},
  };
  // Each case is a copy, so every call edits its own path. Both '/' and '\\' separate, the last
  // one wins, and a trailing separator leaves an empty name.
  for (auto c : cases) {
    StripDirectory(c.path);
    EXPECT_EQ(c.path, c.expected);
  }
}

TEST(PathUtils, BufferFormsRefuseResultsLongerThan259Bytes) {
  char szOut[260] = "unchanged";
  const std::string strLong = std::string(255, 'a') + ".b";
  // The input is 257 bytes, and "_12" makes 260, one more than 259; on refusal the buffer keeps
  // its old text.
  EXPECT_EQ(AddNumberSuffix(szOut, strLong.c_str(), 1, 2), 0);  // 261 bytes would not fit
  EXPECT_STREQ(szOut, "unchanged");
  EXPECT_EQ(AddNumberSuffix(szOut, "a.b", 1, 2), 1);
  EXPECT_STREQ(szOut, "a_12.b");
  char szPath[260] = "data\\ソ.txt";
  // In the buffer form, the name is moved to the start of the same buffer.
  StripDirectory(szPath);
  EXPECT_STREQ(szPath, "ソ.txt");
}

TEST(PathUtils, FindNewestVersionPicksTheHighestNumber) {
  cTestGameFolder folder;
  std::string s = "unchanged";
  // With no file to match, the result is 0 and the output is left as it was.
  EXPECT_EQ(FindNewestVersion(s, "data\\stg4\\x.stg4", "stg4"), 0);
  EXPECT_EQ(s, "unchanged");

  folder.WriteFile("data\\stg4\\x.stg4_100", "");
  folder.WriteFile("data\\stg4\\x.stg4_695", "");
  folder.WriteFile("data\\stg4\\x.stg4_9999", "");  // four digits are no version
  folder.WriteFile("data\\stg4\\y.stg4_700", "");
  // The number 695 beats 100. y.stg4_700 has another base name and is not considered.
  EXPECT_EQ(FindNewestVersion(s, "data\\stg4\\x.stg4", "stg4"), 1);
  EXPECT_EQ(s, "data\\stg4\\x.stg4_695");
  // Any extension of the given path is replaced first, and case does not matter.
  EXPECT_EQ(FindNewestVersion(s, "DATA\\Stg4\\X.stg4_100", "stg4"), 1);
  // The folders and name keep the case the caller gave; only the version suffix comes from the
  // file found.
  EXPECT_EQ(s, "DATA\\Stg4\\X.stg4_695");

  folder.WriteFile("data\\stg4\\ソフト.stg4_001", "");
  char szOut[260];
  EXPECT_EQ(FindNewestVersion(szOut, "data\\stg4\\ソフト.stg4", "stg4"), 1);
  EXPECT_STREQ(szOut, "data\\stg4\\ソフト.stg4_001");

  // A path as a shell or a file manager gives it keeps its form.
  std::string strCwd;
  // The current folder comes back in stored form with backslashes, so swapping them for slashes
  // gives the native absolute path.
  ASSERT_TRUE(GetCurrentFolder(strCwd));
  std::string strNative = strCwd;
  std::replace(strNative.begin(), strNative.end(), '\\', '/');
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"data/stg4/x.stg4", "data/stg4/x.stg4_695"},
      {"data/stg4/x.stg4_100", "data/stg4/x.stg4_695"},
      {"./data/stg4/ソフト.stg4", "./data/stg4/ソフト.stg4_001"},
      {strNative + "/data/stg4/x.stg4", strNative + "/data/stg4/x.stg4_695"},
  };
  // Slashes, a leading "./" and an absolute native prefix are all kept in the result.
  for (const auto& c : cases) {
    EXPECT_EQ(FindNewestVersion(s, c.path, "stg4"), 1) << c.path;
    EXPECT_EQ(s, c.expected);
  }
}

TEST(PathUtils, RelativeAndAbsolutePaths) {
  cTestGameFolder folder;
  std::string strCwd;
  ASSERT_TRUE(GetCurrentFolder(strCwd));
  // The stored form of an absolute path begins with a backslash.
  ASSERT_EQ(strCwd.front(), '\\');
  std::string strNative = strCwd;
  std::replace(strNative.begin(), strNative.end(), '\\', '/');

  std::string s = "data\\stg4\\w01.stg4_695";
  EXPECT_EQ(ToRelativePath(s), 1);
  EXPECT_EQ(s, "data\\stg4\\w01.stg4_695");  // relative: left as it is

  struct Case {
    std::string absolute, expected;
  } cases[] = {
      {strCwd + "\\data\\stg4\\w01.stg4_695", ".\\data\\stg4\\w01.stg4_695"},
      {strCwd + "\\x.txt", ".\\x.txt"},
      {strCwd.substr(0, strCwd.rfind('\\')) + "\\other\\x.txt", "..\\other\\x.txt"},
      {strNative + "/data/stg4/w01.stg4_695", ".\\data\\stg4\\w01.stg4_695"},
  };
  for (auto c : cases) {
    EXPECT_EQ(ToRelativePath(c.absolute), 1);
    EXPECT_EQ(c.absolute, c.expected);
  }

  // "." is dropped and ".." removes "stg4", leaving data\\w01.stg4 under the current folder.
  s = "data\\.\\stg4\\..\\w01.stg4";
  EXPECT_EQ(ToAbsolutePath(s), 1);
  EXPECT_EQ(s, strCwd + "\\data\\w01.stg4");
  EXPECT_EQ(ToAbsolutePath(s), 1);
  EXPECT_EQ(s, strCwd + "\\data\\w01.stg4");  // already absolute
}
