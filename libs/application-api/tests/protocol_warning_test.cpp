#include <gtest/gtest.h>

#include <vector>

#include "norvane/application_api/protocol/warning.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;

TEST(ProtocolWarning, ReadsObjectOrArrayAndWritesBothMembers) {
  check_value_rows<WarningV1>({
      {R"({"code":"w","details_schema":"s"})", R"({"code":"w","details_schema":"s"})"},
      {R"({"details_schema":"s","extra":{"deep":[[1]]},"code":"w"})", R"({"code":"w","details_schema":"s"})"},
      {R"({"code":"","details_schema":""})", R"({"code":"","details_schema":""})"},
      {R"(["w","s"])", R"({"code":"w","details_schema":"s"})"},
      {R"(["w"])", "error: invalid length 1, expected struct WarningV1 with 2 elements"},
      {R"(["w","s","x"])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"code":"w"})", "error: missing field `details_schema`"},
      {R"({"code":null,"details_schema":"s"})", "error: invalid type: null, expected a string"},
      {R"({"code":5,"details_schema":"s"})", "error: invalid type: integer `5`, expected a string"},
      {R"("w")", R"(error: invalid type: string "w", expected struct WarningV1)"},
  });
  check_text_rows<WarningV1>({
      {R"({"code":"w","details_schema":"s","code":"w"})", "error: duplicate field `code`"},
      {R"({"code":"w","details_schema":"s","x":1,"x":2})", R"({"code":"w","details_schema":"s"})"},
  });
}

TEST(ProtocolWarning, NextActionKeepsItsInputAsRead) {
  check_value_rows<NextActionV1>({
      {R"({"command_id":"c","input":null,"reason_code":"r"})",
       R"({"command_id":"c","input":null,"reason_code":"r"})"},
      {R"({"reason_code":"r","input":{"z":1,"a":[{"y":2,"b":3}]},"command_id":"c","x":0})",
       R"({"command_id":"c","input":{"z":1,"a":[{"y":2,"b":3}]},"reason_code":"r"})"},
      {R"(["c",[1,"two"],"r"])", R"({"command_id":"c","input":[1,"two"],"reason_code":"r"})"},
      {R"(["c",null])", "error: invalid length 2, expected struct NextActionV1 with 3 elements"},
      {R"({"command_id":"c","reason_code":"r"})", "error: missing field `input`"},
      {R"({"command_id":"c","input":1,"reason_code":false})",
       "error: invalid type: boolean `false`, expected a string"},
  });
  check_text_rows<NextActionV1>({
      {R"({"command_id":"a","command_id":"a","input":null,"reason_code":"r"})",
       "error: duplicate field `command_id`"},
      // The input is any JSON: its own repeats keep the last value.
      {R"({"command_id":"a","input":{"k":1,"k":2},"reason_code":"r"})",
       R"({"command_id":"a","input":{"k":2},"reason_code":"r"})"},
  });
}

TEST(ProtocolWarning, ListsAreArraysOnly) {
  check_value_rows<std::vector<NextActionV1>>({
      {"[]", "[]"},
      {R"([["a",1,"r"],{"command_id":"b","input":2,"reason_code":"r"},["c",3,"r"]])",
       R"([{"command_id":"a","input":1,"reason_code":"r"},{"command_id":"b","input":2,"reason_code":"r"},)"
       R"({"command_id":"c","input":3,"reason_code":"r"}])"},
      {"null", "error: invalid type: null, expected a sequence"},
      {R"([["a",1,"r"],{"command_id":"b"}])", "error: missing field `input`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::protocol
