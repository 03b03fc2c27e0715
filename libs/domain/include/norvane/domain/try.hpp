#pragma once

#include <expected>
#include <utility>

// NORVANE_TRY(expression) evaluates an expression of type std::expected<T, E>; on failure the enclosing
// function returns std::unexpected(error), otherwise the expression yields the contained value. It keeps
// the happy path reading straight down.
#define NORVANE_TRY(expression)                                    \
  __extension__({                                                  \
    auto&& norvane_try_result_ = (expression);                     \
    if (!norvane_try_result_) [[unlikely]]                         \
      return std::unexpected(std::move(norvane_try_result_).error()); \
    std::move(norvane_try_result_).value();                        \
  })

// NORVANE_TRY_VOID(expression) is NORVANE_TRY for std::expected<void, E>.
#define NORVANE_TRY_VOID(expression)                               \
  do {                                                             \
    auto&& norvane_try_result_ = (expression);                     \
    if (!norvane_try_result_) [[unlikely]]                         \
      return std::unexpected(std::move(norvane_try_result_).error()); \
  } while (false)
