/*
 * Feeds bytes to the web printer and checks that they are held until finish, then go out as one
 * sheet, with a fresh sheet for the next run.
 */
#include "web/game/web_printer.h"

#include <gtest/gtest.h>

#include <vector>

namespace printer {
namespace {

TEST(WebPrinterTest, ASheetGoesToThePageWholeWhileThePageIsThere) {
  std::vector<std::string> sent;
  bool there = true;
  auto p = make_web_printer([&](std::string_view s) { sent.emplace_back(s); }, [&] { return there; });
  EXPECT_EQ(p->status(), kPrinterReady);
  const std::string sheet("Study\r\n\xC4\xC4\f", 10);
  for (char c : sheet) p->put(static_cast<uint8_t>(c));
  EXPECT_TRUE(sent.empty());  // nothing before the run ends
  std::string error;
  EXPECT_TRUE(p->finish(error));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], sheet);

  p->put('x');
  EXPECT_TRUE(p->finish(error));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], "x");  // each run on its own

  // The lambda holds this flag by reference, so clearing it takes the page away from the same
  // printer; finish must then fail with an error text and send nothing.
  there = false;
  EXPECT_EQ(p->status(), kPrinterNotReady);
  p->put('y');
  EXPECT_FALSE(p->finish(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace printer
