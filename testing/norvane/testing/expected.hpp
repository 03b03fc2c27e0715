#pragma once

// Matching a result that is expected to have failed. Its error is read only once the result is known to hold
// one: a result that holds a value is a mismatch with a message, where reading its error would stop the run.

#include <gmock/gmock.h>

// EXPECT_THAT(open(path), FailedWith("PATH_INVALID")): the result failed, with an error equal to the one given.
MATCHER_P(FailedWith, error, std::string(negation ? "didn't fail" : "failed") + " with " + ::testing::PrintToString(error)) {
  if (arg.has_value()) {
    *result_listener << "which holds a value";
    return false;
  }
  *result_listener << "which failed with " << ::testing::PrintToString(arg.error());
  return arg.error() == error;
}
