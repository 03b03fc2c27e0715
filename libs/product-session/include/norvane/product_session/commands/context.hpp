#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "norvane/product_session/web_confirmation.hpp"

// The window that invoked a command, as session code sees it: whether it still exists, whether it is shown,
// and how to show it a confirmation. Session code never touches the window shell itself.
namespace norvane_product_session::commands::context {

using web_confirmation::ConfirmationBroker;
using web_confirmation::WebConfirmationRequest;

inline constexpr char client_context_invalid[] = "CLIENT_CONTEXT_INVALID";

using WindowTest = std::function<bool()>;
using Presenter = std::function<std::expected<void, std::string>(const WebConfirmationRequest&)>;

// Lives for one command call; the label and the broker belong to the caller.
class ClientContext {
 public:
  ClientContext(std::string_view label, ConfirmationBroker& broker, WindowTest is_active, WindowTest is_visible,
                Presenter presenter = {})
      : label_(label),
        broker_(&broker),
        is_active_(std::move(is_active)),
        is_visible_(std::move(is_visible)),
        presenter_(std::move(presenter)) {}

  std::string_view label() const { return label_; }
  ConfirmationBroker& broker() const { return *broker_; }
  bool is_active() const { return is_active_ && is_active_(); }
  // A window that is gone is not asked about its visibility.
  std::expected<bool, std::string> is_visible() const { return is_active() && is_visible_ && is_visible_(); }
  const Presenter& presenter() const { return presenter_; }

 private:
  std::string_view label_;
  ConfirmationBroker* broker_;
  WindowTest is_active_;
  WindowTest is_visible_;
  Presenter presenter_;
};

// The context of a live window with a label; whether that label is "main" is the desktop command's check.
std::expected<void, std::string> main_window(const ClientContext& context);

}  // namespace norvane_product_session::commands::context
