#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_runtime/gateway_listener.hpp"
#include "norvane/host_runtime/subscription_proxy.hpp"

// The settings the daemon takes only when it starts: the gateway listener and the subscription proxy
// policy. Both live in host stores of the data root; a change is written there and the application
// restarts, so that a new daemon starts with it. Failures are code texts.
namespace norvane_desktop::host_commands::host_settings {

namespace codec = norvane_domain::json::codec;
using norvane_host_runtime::gateway_listener::GatewayListenerConfigV1;

inline constexpr char app_data_unavailable[] = "APP_DATA_UNAVAILABLE";
inline constexpr char remote_listener_confirmation_required[] = "REMOTE_LISTENER_CONFIRMATION_REQUIRED";

// Loopback only, or every interface.
enum class GatewayListenerScope : std::uint8_t { local, external };
NORVANE_JSON_ENUM(GatewayListenerScope, "GatewayListenerScope", codec::strings_only,
                  {GatewayListenerScope::local, "local"}, {GatewayListenerScope::external, "external"});

// The page's choice; also read as ["external", true] or ["local"].
struct GatewayListenerInput {
  GatewayListenerScope scope = GatewayListenerScope::local;
  bool accept_remote_risk = false;
};
NORVANE_JSON_RECORD(
    GatewayListenerInput, "GatewayListenerInput", codec::strict,
    codec::field("scope", &GatewayListenerInput::scope),
    codec::field("accept_remote_risk", &GatewayListenerInput::accept_remote_risk).or_default());

// What the settings page shows of the listener. Every member is written, the absent ones as null.
struct GatewayListenerView {
  GatewayListenerConfigV1 config;
  std::optional<std::string> connect_address;
  std::optional<std::string> suggested_agent_base_url;
  std::optional<std::uint64_t> existing_agent_count;
  bool ready = false;
};
NORVANE_JSON_RECORD(
    GatewayListenerView, "GatewayListenerView", codec::strict,
    codec::field("config", &GatewayListenerView::config),
    codec::field("connect_address", &GatewayListenerView::connect_address).write_null(),
    codec::field("suggested_agent_base_url", &GatewayListenerView::suggested_agent_base_url).write_null(),
    codec::field("existing_agent_count", &GatewayListenerView::existing_agent_count).write_null(),
    codec::field("ready", &GatewayListenerView::ready));

// The data root the set-up resolved; "APP_DATA_UNAVAILABLE" without one. Nothing is created.
std::expected<std::filesystem::path, std::string> root(const lifecycle::startup::StartupState& startup);

// Switches the desired listener's address, keeping its port settings; the store records the change as
// submitted. An external listener needs the risk accepted, which is checked before the store is read.
std::expected<GatewayListenerConfigV1, std::string> configure_listener(const std::filesystem::path& root,
                                                                       GatewayListenerScope scope,
                                                                       bool accept_remote_risk);

// The stored record with the address an agent on this machine connects to; the slot is waited for after the
// store was read and held across the agent read, whose failure only leaves the count out.
std::expected<GatewayListenerView, std::string> gateway_view(const std::filesystem::path& root,
                                                             lifecycle::startup::SessionSlot& slot);

// Where an agent on this machine reaches the applied listener: all interfaces are reached on loopback.
std::string connect_address(const norvane_host_runtime::socket_address::SocketAddress& applied);

}  // namespace norvane_desktop::host_commands::host_settings

namespace norvane_desktop::host_commands::subscription_proxy {

// The store of the data root the set-up resolved; "APP_DATA_UNAVAILABLE" without one. Touches no file.
std::expected<norvane_host_runtime::subscription_proxy::SubscriptionProxyStore, std::string> store(
    const lifecycle::startup::StartupState& startup);

// The desired record and whether the daemon in the slot runs with it: both files are read first, then the
// slot's lock is taken only to see whether it holds a session.
std::expected<norvane_host_runtime::subscription_proxy::SubscriptionProxyView, std::string> status(
    const norvane_host_runtime::subscription_proxy::SubscriptionProxyStore& store,
    lifecycle::startup::SessionSlot& slot);

}  // namespace norvane_desktop::host_commands::subscription_proxy
