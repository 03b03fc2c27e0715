#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: the daemon's preview of an agent-settings change travels as the JSON it came in and
// is handed to the page unchanged; only the resident-service flag the confirm hub acts on is read.
namespace norvane_product_session::session {

struct AgentPreview : norvane_domain::json::codec::HeldRecord {
  static constexpr std::string_view record_name = "AgentPreview";
  static constexpr norvane_domain::json::codec::HeldForm form = norvane_domain::json::codec::HeldForm::object_or_array;

  // "resident_service"."login_item_removal_required"; false when either is missing.
  bool login_item_removal_required() const;
};

}  // namespace norvane_product_session::session
