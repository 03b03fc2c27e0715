// The gateway listener and the subscription proxy: their stores are read and written on the command's own
// task; a change ends in a restart of the application, which never answers the page.

#include "norvane/desktop/host_commands/host_settings.hpp"

#include <utility>
#include <vector>

#include "host_commands_internal.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/desktop/gateway_address.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/agent_discovery.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_desktop::host_commands::host_settings {

NORVANE_JSON_DEFINE(GatewayListenerScope);
NORVANE_JSON_DEFINE(GatewayListenerInput);
NORVANE_JSON_DEFINE(GatewayListenerView);

namespace {

namespace listener = norvane_host_runtime::gateway_listener;
namespace agents = norvane_product_session::session::agents;
using norvane_host_runtime::socket_address::SocketAddress;

// Loopback is reachable from this machine only. The other address below listens on all IPv4
// interfaces, which is why choosing it needs the user's consent.
constexpr char loopback_address[] = "127.0.0.1";
constexpr char all_interfaces_address[] = "0.0.0.0";

// The agent entries that carry a context, as the agents page reads them without targets or context; any
// failure of the entries or of the snapshot after them is none.
std::optional<std::uint64_t> agents_with_context(norvane_product_session::session::ProductSession& session) {
  auto entries = agents::read_agent_entries_for_context(session.client, {}, std::nullopt);
  if (!entries) return std::nullopt;
  auto snapshot = session.snapshot();
  // A snapshot with a catalog error gives no count at all, since a count of 0 would claim that no
  // agent carries a context.
  if (!snapshot || snapshot->catalog_error) return std::nullopt;
  std::uint64_t count = 0;
  for (const auto& entry : *entries) count += entry.context_id.has_value() ? 1 : 0;
  return count;
}

}  // namespace

// The application data folder, or a failure code when start-up found none; the listener and proxy
// commands go through here before they touch a store.
std::expected<std::filesystem::path, std::string> root(const lifecycle::startup::StartupState& startup) {
  if (!startup.root) return std::unexpected(std::string(app_data_unavailable));
  return *startup.root;
}

std::expected<GatewayListenerConfigV1, std::string> configure_listener(const std::filesystem::path& root,
                                                                       GatewayListenerScope scope,
                                                                       bool accept_remote_risk) {
  // Consent is checked before the store is read or written, so a refused request leaves the
  // settings as they were. The loopback scope needs no consent.
  if (scope == GatewayListenerScope::external && !accept_remote_risk) {
    return std::unexpected(std::string(remote_listener_confirmation_required));
  }
  auto current = gateway_address::status(root);
  if (!current) return std::unexpected(std::move(current).error());
  // Starts from the desired settings already stored and replaces the address alone, so the other
  // desired values, such as the port, carry over.
  listener::GatewayListenerDesiredV1 desired = current->desired;
  desired.address = scope == GatewayListenerScope::external ? all_interfaces_address : loopback_address;
  return gateway_address::configure(root, std::move(desired));
}

std::string connect_address(const SocketAddress& applied) {
  if (applied.family == norvane_host_runtime::socket_address::Family::ipv4 &&
      applied.address == SocketAddress{}.address) {
    return std::string(loopback_address) + ":" + std::to_string(applied.port);
  }
  return applied.text();
}

// Joins the stored settings with the state of the running session. The settings are read before
// the slot's lock is taken, so a store failure is reported without waiting for a session start.
std::expected<GatewayListenerView, std::string> gateway_view(const std::filesystem::path& root,
                                                             lifecycle::startup::SessionSlot& slot) {
  auto config = gateway_address::status(root);
  if (!config) return std::unexpected(std::move(config).error());
  auto applied = config->applied_address();
  if (!applied) return std::unexpected(std::string(listener::text(applied.error())));
  GatewayListenerView view;
  // The applied address was taken out above because config gives up its contents here.
  view.config = std::move(*config);
  if (*applied) {
    view.connect_address = connect_address(**applied);
    view.suggested_agent_base_url = "http://" + *view.connect_address + "/v1";
  }
  // Waits for a running session start; the agent read runs under the lock.
  const lifecycle::startup::SlotLock lock(slot);
  auto* session = slot.session ? slot.session->product_session() : nullptr;
  // Without a product session the view still carries the settings and addresses, while ready and
  // the agent count keep their defaults.
  if (session == nullptr) return view;
  // Ready takes both a product session and an applied address. The agent count does not affect it,
  // so a failed agent read leaves the count empty and the listener ready.
  view.ready = applied->has_value();
  view.existing_agent_count = agents_with_context(*session);
  return view;
}

}  // namespace norvane_desktop::host_commands::host_settings

namespace norvane_desktop::host_commands::subscription_proxy {

namespace proxy = norvane_host_runtime::subscription_proxy;

std::expected<proxy::SubscriptionProxyStore, std::string> store(const lifecycle::startup::StartupState& startup) {
  auto root = host_settings::root(startup);
  if (!root) return std::unexpected(std::move(root).error());
  return proxy::SubscriptionProxyStore(std::move(*root));
}

std::expected<proxy::SubscriptionProxyView, std::string> status(const proxy::SubscriptionProxyStore& store,
                                                                lifecycle::startup::SessionSlot& slot) {
  auto view = store.view();
  // The store's failures are reported under one code, whatever their cause.
  if (!view) return std::unexpected(std::string(proxy::SubscriptionProxyError::code));
  const lifecycle::startup::SlotLock lock(slot);
  // A policy counts as applied only while a session exists; with a session in the slot, the
  // store's own value stands.
  if (slot.session == nullptr) view->applied = false;
  return std::move(*view);
}

}  // namespace norvane_desktop::host_commands::subscription_proxy

namespace norvane_desktop::host_commands {

namespace proxy = norvane_host_runtime::subscription_proxy;
using bridge::Answer;
using bridge::CommandCall;
using commands::failure_answer;
using commands::record_answer;
using commands::refuse_other_windows;

namespace {

// The restart never comes back in the running program: the command's thread waits until the process image
// is replaced, and the page gets no answer. It returns only for an application taken down without running
// its program again (tests make such applications), or for a test's own window.
Answer restart(const HostServices& services) {
  // Callers must have stored their change before this, because the program that runs next starts
  // from the stored settings.
  services.window->request_restart();
  return commands::success_answer(nullptr);
}

}  // namespace

Answer gateway_listener_status(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  auto root = host_settings::root(*services.desktop->startup);
  if (!root) return failure_answer(call, root.error());
  auto view = host_settings::gateway_view(*root, *services.desktop->session);
  if (!view) return failure_answer(call, view.error());
  return record_answer(*view);
}

// The input is decoded before the window check, so a malformed input is answered as such even for
// another window. An external scope without accepted risk ends at configure_listener with its
// confirmation code, and no restart follows.
Answer gateway_listener_apply(const HostServices& services, const CommandCall& call) {
  auto input = commands::argument<host_settings::GatewayListenerInput>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return *refused;
  auto root = host_settings::root(*services.desktop->startup);
  if (!root) return failure_answer(call, root.error());
  auto configured = host_settings::configure_listener(*root, input->scope, input->accept_remote_risk);
  if (!configured) return failure_answer(call, configured.error());
  return restart(services);
}

Answer gateway_listener_recover(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  auto root = host_settings::root(*services.desktop->startup);
  if (!root) return failure_answer(call, root.error());
  // A failed recovery returns its code and the application keeps running; only a successful one
  // leads to the restart.
  auto recovered = gateway_address::recover(*root);
  if (!recovered) return failure_answer(call, recovered.error());
  return restart(services);
}

Answer subscription_proxy_status(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  auto store = subscription_proxy::store(*services.desktop->startup);
  if (!store) return failure_answer(call, store.error());
  // The slot's lock is taken inside this call, so the command can wait for a session start that
  // holds it.
  auto view = subscription_proxy::status(*store, *services.desktop->session);
  if (!view) return failure_answer(call, view.error());
  return record_answer(*view);
}

Answer subscription_proxy_apply(const HostServices& services, const CommandCall& call) {
  auto policy = commands::argument<proxy::SubscriptionProxyPolicy>(call, "policy");
  if (!policy) return std::move(policy).error();
  if (auto refused = refuse_other_windows(call)) return *refused;
  auto store = subscription_proxy::store(*services.desktop->startup);
  if (!store) return failure_answer(call, store.error());
  // The policy is moved into the store and must not be used after this. A failed write answers
  // with the proxy's single code and skips the restart.
  if (!store->configure(std::move(*policy))) return failure_answer(call, proxy::SubscriptionProxyError::code);
  return restart(services);
}

}  // namespace norvane_desktop::host_commands
