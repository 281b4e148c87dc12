#include "scores/scores.h"

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "expected_listings.h"
#include "gtest/gtest.h"
#include "pool_elsewhere.h"
#include "stream_capture.h"

namespace {

using lines = std::vector<std::string>;

// Returns the lines of `listing`, each with its line end.
lines lines_of(std::string_view listing) {
  lines result;
  while (!listing.empty()) {
    const std::size_t newline = listing.find('\n');
    // An unended last line is kept: "a\nb" gives "a\n", then "b". Adding 1 to npos would wrap to 0
    // and loop forever.
    const std::size_t end = newline == std::string_view::npos ? listing.size() : newline + 1;
    result.emplace_back(listing.substr(0, end));
    listing.remove_prefix(end);
  }
  return result;
}

TEST(ScoresTest, AddressKeysListInPoolOrderOneFlushedLineEach) {
  // Keys compare as addresses, not text; std::less orders even unrelated pointers.
  std::map<const char*, double, std::less<const char*>> table;
  scores::apply_script(table, [](const char* name) { return name; });

  const stream_capture out(std::cout);
  scores::list(table);

  EXPECT_EQ(out.flushes(), lines_of(expected::ptrmap));
}

TEST(ScoresTest, TextKeysListAlphabeticallyOneFlushedLineEach) {
  std::map<std::string, double> table;
  scores::apply_script(table, [](const char* name) { return std::string(name); });

  const stream_capture out(std::cout);
  scores::list(table);

  EXPECT_EQ(out.flushes(), lines_of(expected::strmap));
}

TEST(ScoresTest, ListingStatusIsOneAfterAFailedWrite) {
  const stream_capture out(std::cout);
  const stream_capture err(std::cerr);
  EXPECT_EQ(scores::listing_status(), 0);
  EXPECT_EQ(err.str(), "");

  std::cout.setstate(std::ios::badbit);
  EXPECT_EQ(scores::listing_status(), 1);
  // std::cout outlives the test, so badbit left set would silence later output.
  std::cout.clear();
  EXPECT_EQ(err.str(), "write error\n");
}

// The names' order is the pool's only while the pool is one object: a pool of each source file's
// own, as a static one would be, gives every source other addresses, and an entry made in one
// would not be found by the name of another.
TEST(ScoresTest, PoolIsOneObjectInEverySource) {
  EXPECT_EQ(static_cast<const void*>(pool_elsewhere::pool()),
            static_cast<const void*>(scores::name_pool));
  EXPECT_EQ(static_cast<const void*>(pool_elsewhere::willi()),
            static_cast<const void*>(scores::willi));
  EXPECT_EQ(static_cast<const void*>(scores::willi), static_cast<const void*>(scores::name_pool));
}

}  // namespace
