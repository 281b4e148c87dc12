/*
 * Checks dynamic_cast among the three structs and foo's exact, unflushed output.
 */
#include "downcast/family.h"

#include <iostream>

#include "expected_listings.h"
#include "gtest/gtest.h"
#include "stream_capture.h"

namespace {

TEST(FamilyTest, CHeldAsAConvertsToBAsTheSameObject) {
  C c;
  A* a = &c;
  EXPECT_EQ(dynamic_cast<B*>(a), &c);
}

TEST(FamilyTest, BHeldAsAConvertsToBButNotToC) {
  B b;
  A* a = &b;
  // The object's dynamic type decides: a B is no C.
  EXPECT_EQ(dynamic_cast<C*>(a), nullptr);
  EXPECT_EQ(dynamic_cast<B*>(a), &b);
}

TEST(FamilyTest, FooOnCWritesBsTextWithoutFlushing) {
  const stream_capture out(std::cout);
  const C c;
  c.foo();
  EXPECT_EQ(out.str(), expected::downcast);
  // foo ends its line with "\n", not std::endl, which would flush.
  EXPECT_TRUE(out.flushes().empty());
}

}  // namespace
