#include "scores/scores.h"

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "stream_capture.h"

namespace {

using lines = std::vector<std::string>;

TEST(ScoresTest, AddressKeysListInPoolOrderOneFlushedLineEach) {
  std::map<const char*, double, std::less<const char*>> table;
  scores::apply_script(table, [](const char* name) { return name; });

  const stream_capture out(std::cout);
  scores::list(table);

  EXPECT_EQ(out.flushes(),
            (lines{"willi: 9.9\n", "otto: 8.8\n", "anton: 10.1\n", "caesar: 11.11\n"}));
}

TEST(ScoresTest, TextKeysListAlphabeticallyOneFlushedLineEach) {
  std::map<std::string, double> table;
  scores::apply_script(table, [](const char* name) { return std::string(name); });

  const stream_capture out(std::cout);
  scores::list(table);

  EXPECT_EQ(out.flushes(),
            (lines{"anton: 10.1\n", "caesar: 11.11\n", "otto: 8.8\n", "willi: 9.9\n"}));
}

TEST(ScoresTest, ListingStatusIsOneAfterAFailedWrite) {
  const stream_capture out(std::cout);
  const stream_capture err(std::cerr);
  EXPECT_EQ(scores::listing_status(), 0);
  EXPECT_EQ(err.str(), "");

  std::cout.setstate(std::ios::badbit);
  EXPECT_EQ(scores::listing_status(), 1);
  std::cout.clear();
  EXPECT_EQ(err.str(), "write error\n");
}

}  // namespace
