// The inline list keeps every value across the move between its inline room
// and the heap, through copies and moves, and checks At() as vectors do.

#include "app/base/inline_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/base/close_request.h"
#include "testing/game_folder.h"

namespace {

TEST(InlineVector, KeepsItsValuesWhateverTheirNumber) {
  // Sizes in turn, growing past the inline room and shrinking back into it;
  // a model vector gets the same steps, and copies and moves of the list
  // hold what it holds.
  const size_t kSizes[] = {4, 3, 6, 9, 4, 12, 0, 7, 20, 20, 5};
  cInlineVector<int32_t, 6> list;
  std::vector<int32_t> model;
  int32_t nNext = 1;
  for (size_t n : kSizes) {
    SCOPED_TRACE(n);
    list.resize(n, 7);
    model.resize(n, 7);
    for (size_t i = 0; i < n; i += 2) list[i] = model[i] = nNext++;
    ASSERT_EQ(list.size(), n);
    EXPECT_EQ(list, model);
    cInlineVector<int32_t, 6> copy(list);
    EXPECT_EQ(copy, model);
    cInlineVector<int32_t, 6> moved(std::move(copy));
    EXPECT_EQ(moved, model);
    EXPECT_TRUE(copy.empty());
    cInlineVector<int32_t, 6> assigned{1, 2, 3, 4, 5, 6, 7, 8};
    assigned = list;
    EXPECT_EQ(assigned, model);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, model);
  }
  list.assign(9, 1);
  EXPECT_EQ(list, std::vector<int32_t>(9, 1));
  list.assign(2, 0);
  EXPECT_EQ(list, std::vector<int32_t>(2, 0));
  list = {3, 4, 5};
  EXPECT_EQ(list, (std::vector<int32_t>{3, 4, 5}));
  for (int32_t n = 6; n < 16; ++n) list.push_back(n);
  EXPECT_EQ(list, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(InlineVector, AtReportsAsACheckedVectorDoes) {
  cTestGameFolder folder;
  cInlineVector<int32_t, 4> list{5, 6};
  EXPECT_EQ(list.At(1), 6);
  EXPECT_EQ(list.At(2), 5);
  EXPECT_EQ(list.At(-1), 5);
  cInlineVector<uint8_t, 4> empty;
  empty.At(0) = 9;
  EXPECT_EQ(empty.At(3), 0);  // each failure starts from a default value
  EXPECT_EQ(GetCloseRequestCount(), 4);
  EXPECT_EQ(folder.ReportLogText(),
            "err V[2] ( 2 , 4 )\nerr V[-1] ( 2 , 4 )\nerr V[0] ( 0 , 1 )\nerr V[3] ( 0 , 1 )\n");
}

}  // namespace
