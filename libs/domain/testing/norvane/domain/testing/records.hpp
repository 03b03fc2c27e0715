#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"

// Shared by the tests of every component that declares records. Table rows: an input text and what it
// gives, either the record written back in compact form or
// "error: " and the reader's message.
namespace norvane_domain::testing {

namespace codec = json::codec;


struct Row {
  std::string_view input;
  std::string_view expected;
};

// `piece` written `times` times over.
inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

inline json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value();
}

// The record a text holds, read from its value; a default one, with a test failure, when it does not read.
template <class T>
T read_value_record(std::string_view text) {
  auto record = codec::from_value<T>(parsed(text));
  EXPECT_TRUE(record) << text << ": " << (record ? "" : record.error().message);
  return record ? *record : T{};
}

// Read from a collapsed value, as a reply's data is.
template <class T>
std::string from_value_written(std::string_view text) {
  auto record = codec::from_value<T>(parsed(text));
  if (!record) return "error: " + record.error().message;
  return codec::to_compact(*record);
}

// Read from text, as a reply frame is: repeated members refused.
template <class T>
std::string from_text_written(std::string_view text) {
  auto record = codec::from_text<T>(text, json::ParseOptions{.max_depth = json::control_frame_depth});
  if (!record) return "error: " + record.error().message;
  return codec::to_compact(*record);
}

// Read from buffered content, as inside a tagged union or a record that tries several versions.
template <class T>
std::string from_buffered_written(std::string_view text) {
  auto record = codec::from_value<T>(parsed(text), codec::ReadContext{.buffered = true});
  if (!record) return "error: " + record.error().message;
  return codec::to_compact(*record);
}

template <class T>
void check_value_rows(std::initializer_list<Row> rows) {
  for (const auto& row : rows) EXPECT_EQ(from_value_written<T>(row.input), row.expected) << row.input;
}

template <class T>
void check_text_rows(std::initializer_list<Row> rows) {
  for (const auto& row : rows) EXPECT_EQ(from_text_written<T>(row.input), row.expected) << row.input;
}

template <class T>
void check_buffered_rows(std::initializer_list<Row> rows) {
  for (const auto& row : rows) EXPECT_EQ(from_buffered_written<T>(row.input), row.expected) << row.input;
}

}  // namespace norvane_domain::testing
