/*
 * Builds the JSON texts of a compute save by joining strings, with no codec in between. Each edit
 * builder gives one `key_edits` object; the joined edits go into change_document, and its text
 * goes into web_apply_request as the desired state, where the whole is read into a typed record.
 * Arguments are pasted unescaped, so a quote or backslash in one would alter the JSON around it.
 */
#pragma once

#include <string>
#include <string_view>

#include "norvane/domain/testing/records.hpp"
#include "norvane/product_session/model_connection_web.hpp"

// Compute change documents and the page's apply request around them, for the compute save's tests.
namespace norvane_product_session::testing {

// The repeated letter has to be a hex digit for the text to keep the form of a SHA-256 digest, 64
// hex digits after the prefix.
inline const std::string save_digest = "sha256:" + std::string(64, 'a');
inline const std::string save_key(64, 's');
inline const std::string saved_subject = R"({"kind":"saved_source","source_id":"src-alpha"})";
inline const std::string candidate_subject =
    R"({"kind":"candidate","candidate":{"candidate_ref":"candidate/native/c","candidate_revision":1}})";

inline std::string input_json(std::string_view ref) {
  return R"({"candidate_ref":")" + std::string(ref) + R"(","candidate_revision":1})";
}
inline std::string add_edit(std::string_view ref) {
  return R"({"action":"add","input_candidate":)" + input_json(ref) + "}";
}
inline std::string replace_edit(std::string_view key, int generation,
                                std::string_view ref = "candidate/native/new") {
  return R"({"action":"replace","key_id":")" + std::string(key) + R"(","expected_generation":)" +
         std::to_string(generation) + R"(,"input_candidate":)" + input_json(ref) + "}";
}
inline std::string remove_edit(std::string_view key, int generation) {
  return R"({"action":"remove","key_id":")" + std::string(key) + R"(","expected_generation":)" +
         std::to_string(generation) + "}";
}
inline std::string set_enabled_edit(std::string_view key, int generation, bool enabled) {
  return R"({"action":"set_enabled","key_id":")" + std::string(key) + R"(","expected_generation":)" +
         std::to_string(generation) + R"(,"enabled":)" + (enabled ? "true" : "false") + "}";
}
// `key_ids` is pasted without quotes, so it must be a whole JSON array such as ["k1","k2"], unlike
// the bare `key` of the other edits.
inline std::string set_order_edit(std::string_view key_ids) {
  return R"({"action":"set_order","key_ids":)" + std::string(key_ids) + "}";
}

// A version 2 change of `subject` with the key edits (JSON objects joined by commas) and `more` members.
inline std::string change_document(std::string_view subject, std::string_view edits,
                                   std::string_view more = "") {
  // `more` follows the closing bracket directly, so it has to begin with its own comma, as in
  // ,"x":1. Empty `edits` give an empty array.
  return R"({"schema":"norvane.compute-management-change/v2","subject":)" + std::string(subject) +
         R"(,"expected_revisions":{"target":5},"selected_model_refs":[],"intent":"save_ready","key_edits":[)" +
         std::string(edits) + "]" + std::string(more) + "}";
}

// The page's apply request of a change document, under `save_key`.
inline model_connection_web::WebComputeConnectionApplyRequestV1 web_apply_request(
    std::string_view desired_state) {
  // The desired state goes in as a nested object, not as a quoted string. The resource id repeats
  // the source of `saved_subject` and target 5 repeats the revision in change_document, so change
  // them together.
  return norvane_domain::testing::read_value_record<model_connection_web::WebComputeConnectionApplyRequestV1>(
      R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"compute.save","resource_id":"src-alpha",)"
      R"("desired_state":)" +
      std::string(desired_state) + R"(},"accept_digest":")" + save_digest +
      R"(","expected_revisions":{"target":5},"idempotency_key":")" + save_key + R"("})");
}

}  // namespace norvane_product_session::testing
