// README.md's table of budgets says what app/base/budgets.h holds: every row's
// figures are the constants it stands for, and every constant of the
// header's part that the table lists has its row.

#include "app/base/budgets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string ReadSource(std::string_view relativePath) {
  std::ifstream file(std::string(PLAYER_SOURCE_DIR) + "/" + std::string(relativePath));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Trim(std::string s) {
  const size_t nFirst = s.find_first_not_of(" \t");
  if (nFirst == std::string::npos) return "";
  return s.substr(nFirst, s.find_last_not_of(" \t") + 1 - nFirst);
}

struct CONSTANT {
  std::string_view name;
  int64_t nFigure;  // in the unit the table gives it
};
#define BUDGET(c) (CONSTANT{.name = #c, .nFigure = static_cast<int64_t>(c)})

// Each row of the table (by the start of its first column) and what it
// stands for. A row that ends in "each" gives one figure for all its
// constants; any other gives one figure a constant, in their order.
struct ROW {
  std::string_view what;
  std::vector<CONSTANT> constants;
};
const std::vector<ROW>& Rows() {
  static const std::vector<ROW> rows = {
      {"all of the below together", {BUDGET(kHoldBudget)}},
      {"the lists of the record files", {BUDGET(kRecordHoldBudget)}},
      {"the pictures made from the game's bitmaps", {BUDGET(kPictureHoldBudget)}},
      {"the sound effects",
       {BUDGET(kSoundHoldBudget),
        // a sound's samples, 16 bits each
        CONSTANT{"kMaxConvertedSamples", static_cast<int64_t>(kMaxConvertedSamples * 2)}}},
      {"a stage's map grid", {BUDGET(kMapGridHoldBudget), BUDGET(kMaxMapGridCells)}},
      {"a stage in play, all of the below together", {BUDGET(kPlayHoldBudget)}},
      {"what set-up makes of a stage's placements", {BUDGET(kPlaySetUpBudget)}},
      {"summons; pictures; text windows",
       {BUDGET(kPlaySummonBudget), BUDGET(kPlayPictureBudget), BUDGET(kPlayMessageBudget)}},
      {"the animations flows start; the flows items add to the hero",
       {BUDGET(kPlayAnimeBudget), BUDGET(kPlayCharaFlowBudget)}},
      {"the report log and the trace log", {BUDGET(kLogMaxBytes)}},
  };
  return rows;
}

// The figures of a row's second column, in their order: "N MB", "N KB" and
// "2^N cells" (separators of thousands allowed).
std::vector<int64_t> Figures(const std::string& text) {
  std::vector<int64_t> figures;
  static const std::regex kFigure(R"((2\^)?([0-9][0-9,]*) ?(MB|KB|cells))");
  for (std::sregex_iterator it(text.begin(), text.end(), kFigure), end; it != end; ++it) {
    std::string digits = (*it)[2];
    std::erase(digits, ',');
    const int64_t n = std::stoll(digits);
    const std::string unit = (*it)[3];
    if ((*it)[1].matched)
      figures.push_back(int64_t{1} << n);
    else
      figures.push_back(unit == "MB" ? n << 20 : unit == "KB" ? n << 10 : n);
  }
  return figures;
}

struct README_ROW {
  std::string what, budget;
};

// The rows of README.md's table of budgets, "&nbsp;" taken out.
std::vector<README_ROW> ReadmeRows() {
  std::istringstream lines(ReadSource("README.md"));
  std::vector<README_ROW> rows;
  bool bIn = false;
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (!bIn) {
      bIn = line == "| what | budget |";
      continue;
    }
    if (line.empty() || line[0] != '|') break;
    if (line.starts_with("|---")) continue;
    for (size_t n; (n = line.find("&nbsp;")) != std::string::npos;) line.erase(n, 6);
    const size_t nBar = line.find('|', 1);
    if (nBar == std::string::npos) break;
    rows.push_back(
        {Trim(line.substr(1, nBar - 1)), Trim(line.substr(nBar + 1, line.rfind('|') - nBar - 1))});
  }
  return rows;
}

TEST(Budgets, EveryRowOfTheReadmesTableGivesItsConstantsFigures) {
  const std::vector<README_ROW> readme = ReadmeRows();
  ASSERT_FALSE(readme.empty()) << "README.md has no table headed \"| what | budget |\"";
  std::set<std::string_view> matched;
  for (const README_ROW& row : readme) {
    SCOPED_TRACE(row.what);
    const ROW* lpRow = nullptr;
    for (const ROW& known : Rows())
      if (row.what.starts_with(known.what)) lpRow = &known;
    ASSERT_NE(lpRow, nullptr) << "a row of README.md's table that stands for no constant";
    EXPECT_TRUE(matched.insert(lpRow->what).second) << "two rows stand for the same constants";
    const std::vector<int64_t> figures = Figures(row.budget);
    if (row.budget.ends_with(" each")) {
      ASSERT_EQ(figures.size(), 1u) << row.budget;
      for (const CONSTANT& c : lpRow->constants) EXPECT_EQ(figures[0], c.nFigure) << c.name;
    } else {
      ASSERT_EQ(figures.size(), lpRow->constants.size()) << row.budget;
      for (size_t i = 0; i < figures.size(); ++i)
        EXPECT_EQ(figures[i], lpRow->constants[i].nFigure) << lpRow->constants[i].name;
    }
  }
  for (const ROW& known : Rows())
    EXPECT_TRUE(matched.contains(known.what))
        << "README.md's table has no row \"" << known.what << "...\"";
}

// The header's part that the table lists, from its heading to the next, is
// all in the table: a budget added there needs its row.
TEST(Budgets, EveryConstantOfTheHeldPartHasARow) {
  const std::string header = ReadSource("app/base/budgets.h");
  const size_t nStart = header.find("// --- What the player holds");
  ASSERT_NE(nStart, std::string::npos);
  const size_t nEnd = header.find("// ---", nStart + 1);
  const std::string part = header.substr(nStart, nEnd - nStart);
  std::set<std::string> declared, listed;
  static const std::regex kDeclared(R"(inline constexpr \w+ (k\w+) =)");
  for (std::sregex_iterator it(part.begin(), part.end(), kDeclared), end; it != end; ++it)
    declared.insert((*it)[1]);
  for (const ROW& row : Rows())
    for (const CONSTANT& c : row.constants) listed.insert(std::string(c.name));
  EXPECT_FALSE(declared.empty());
  EXPECT_EQ(declared, listed);
}

}  // namespace
