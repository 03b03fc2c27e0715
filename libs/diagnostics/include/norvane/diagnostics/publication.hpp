/*
 * Gives a timed publication stage a value type and its JSON form. A stage name, a duration and a
 * success flag are in every timing, while a pseudonymous operation token and a byte count are
 * optional. The enum table turns stages into text, and the record table joins that text to the
 * other fields, with the token going through the hexadecimal codec of the identity types.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// One timed stage of a publication run in the daemon.
namespace norvane_diagnostics::publication {

namespace codec = norvane_domain::json::codec;
using codec::field;

// The numeric values stay in memory, since JSON carries the names paired below. A new stage
// therefore needs an entry in that table as well.
enum class PublicationStage : std::uint8_t {
  routing_snapshot,
  plan_authoring_snapshot,
  operation_current,
  publication_checkpoint,
  publication_install,
  plan_version_stage,
  plan_head_commit,
  operation_read,
  operation_decode,
  operation_json_parse,
  operation_reconstruct,
  operation_plan_validate,
  operation_restore,
  operation_save,
  operation_save_tail,
  admission,
  execute,
  publication_apply,
  publication_observe,
  publication_activate,
  product_activation_finish,
};
NORVANE_JSON_ENUM(PublicationStage, "PublicationStage", codec::EnumOptions{},
                  {PublicationStage::routing_snapshot, "routing_snapshot"},
                  {PublicationStage::plan_authoring_snapshot, "plan_authoring_snapshot"},
                  {PublicationStage::operation_current, "operation_current"},
                  {PublicationStage::publication_checkpoint, "publication_checkpoint"},
                  {PublicationStage::publication_install, "publication_install"},
                  {PublicationStage::plan_version_stage, "plan_version_stage"},
                  {PublicationStage::plan_head_commit, "plan_head_commit"},
                  {PublicationStage::operation_read, "operation_read"},
                  {PublicationStage::operation_decode, "operation_decode"},
                  {PublicationStage::operation_json_parse, "operation_json_parse"},
                  {PublicationStage::operation_reconstruct, "operation_reconstruct"},
                  {PublicationStage::operation_plan_validate, "operation_plan_validate"},
                  {PublicationStage::operation_restore, "operation_restore"},
                  {PublicationStage::operation_save, "operation_save"},
                  {PublicationStage::operation_save_tail, "operation_save_tail"},
                  {PublicationStage::admission, "admission"}, {PublicationStage::execute, "execute"},
                  {PublicationStage::publication_apply, "publication_apply"},
                  {PublicationStage::publication_observe, "publication_observe"},
                  {PublicationStage::publication_activate, "publication_activate"},
                  {PublicationStage::product_activation_finish, "product_activation_finish"});

// The positional form always holds five values; the two optional ones may be null there.
struct PublicationTiming {
  // Value-initialisation gives the first enumerator, so a timing whose stage was not set reads as
  // routing_snapshot.
  PublicationStage stage{};
  std::uint64_t elapsed_us = 0;
  bool ok = false;
  // As JSON this is 64 lower-case hexadecimal digits for 32 bytes; upper-case digits or another
  // length fail the read.
  std::optional<identity::CorrelationToken> operation_token;
  // An empty value differs from 0: a count of 0 is still written, an empty one is not.
  std::optional<std::uint64_t> operation_bytes;
  friend bool operator==(const PublicationTiming&, const PublicationTiming&) = default;
};
// Field order matters to the positional form, where swapping two entries would change what each
// position means. In the object form omit_none leaves out an empty optional instead of writing
// null.
NORVANE_JSON_RECORD(PublicationTiming, "PublicationTiming", codec::strict, field("stage", &PublicationTiming::stage),
                    field("elapsed_us", &PublicationTiming::elapsed_us), field("ok", &PublicationTiming::ok),
                    field("operation_token", &PublicationTiming::operation_token).omit_none(),
                    field("operation_bytes", &PublicationTiming::operation_bytes).omit_none());

}  // namespace norvane_diagnostics::publication
