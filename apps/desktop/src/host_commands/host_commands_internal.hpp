/*
 * Declares the command bodies so that their source files can define them and bind_host_commands
 * can put them in its table. They share one signature, which that table's function pointer type
 * requires, and they report failures through the returned Answer.
 */
#pragma once

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/host_commands/host_commands.hpp"

// The bodies of the host commands, one per name.
namespace norvane_desktop::host_commands {

// These act through the services' window, except the link, which goes to an opener on the blocking
// pool.
bridge::Answer perform_titlebar_double_click(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer open_external_url(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer quit_desktop(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer restart_desktop(const HostServices& services, const bridge::CommandCall& call);

bridge::Answer diagnostic_status(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer set_diagnostic_level(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer open_diagnostic_directory(const HostServices& services, const bridge::CommandCall& call);

// The status only tries the session slot's lock, while the recovery waits for it.
bridge::Answer startup_status(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer open_startup_recovery_directory(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer recover_native_connection(const HostServices& services, const bridge::CommandCall& call);

// The two apply commands and the recover command request a restart once their change is stored;
// the status commands only read.
bridge::Answer gateway_listener_status(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer gateway_listener_apply(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer gateway_listener_recover(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer subscription_proxy_status(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer subscription_proxy_apply(const HostServices& services, const bridge::CommandCall& call);

// Install and remove answer with a fresh status, as the status command does.
bridge::Answer cli_entry_status(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer cli_entry_install(const HostServices& services, const bridge::CommandCall& call);
bridge::Answer cli_entry_remove(const HostServices& services, const bridge::CommandCall& call);

}  // namespace norvane_desktop::host_commands
