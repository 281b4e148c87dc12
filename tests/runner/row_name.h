// What the runner's tables share: each row's case named by the row, so that a failure names what
// it tried.
#ifndef RUNNER_ROW_NAME_H
#define RUNNER_ROW_NAME_H

#include <gtest/gtest.h>

#include <string>

namespace runner {

// The name of a row's case: the row's `name`.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& row) {
  return row.param.name;
}

}  // namespace runner

#endif
