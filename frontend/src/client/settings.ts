// The settings area's commands: updates, the gateway listener, worker concurrency, the command-line link
// and the record store's capacity.
import { call } from './call';
import type { Json } from './json';

export interface ReleaseNotes {
  zh: string;
  en: string;
}

export interface DesktopRelease {
  version: string;
  notes: ReleaseNotes;
  architecture: string;
  distribution: string;
  filename: string;
  sha256: string;
  size: Json;
}

export type UpdatePhase =
  | 'idle'
  | 'checking'
  | 'current'
  | 'available'
  | 'downloading'
  | 'verifying'
  | 'ready'
  | 'waiting'
  | 'installing'
  | 'failed';

export type UpdateRecovery = 'service_available' | 'stop_pending' | 'restart_required';

// The answer of every update command.
export interface UpdateView {
  current_version: string;
  phase: UpdatePhase;
  available: DesktopRelease | null;
  downloaded_bytes: Json;
  active_calls: Json;
  active_tasks: Json;
  error: string | null;
  can_install: boolean;
  package_ready: boolean;
  recovery: UpdateRecovery | null;
}

export const updateStatus = () => call<UpdateView>('update_status', {});
export const updateCheck = () => call<UpdateView>('update_check', {});
export const updateDownload = () => call<UpdateView>('update_download', {});
export const updateInstall = () => call<UpdateView>('update_install', {});
export const updateCancel = () => call<UpdateView>('update_cancel', {});

export interface GatewayListenerDesired {
  address: string;
  port_mode: string;
  port?: Json;
}

export interface GatewayListenerView {
  config: { schema_version: Json; desired: GatewayListenerDesired; applied?: Json; operation?: Json };
  connect_address: string | null;
  suggested_agent_base_url: string | null;
  existing_agent_count: Json | null;
  ready: boolean;
}

export type GatewayListenerScope = 'local' | 'external';

export interface GatewayListenerInput {
  scope: GatewayListenerScope;
  accept_remote_risk: boolean;
}

export const gatewayListenerStatus = () => call<GatewayListenerView>('gateway_listener_status', {});
// A change the program applies by restarting itself: a working apply never answers.
export const gatewayListenerApply = (input: GatewayListenerInput) => call<null>('gateway_listener_apply', { input });
export const gatewayListenerRecover = () => call<null>('gateway_listener_recover', {});

export interface WorkerSettings {
  schema: string;
  max_concurrent: number;
}

export const workerSettingsSchema = 'norvane.worker-settings/v1';
export const workerSettingsGet = () => call<WorkerSettings>('worker_settings_get', {});
export const workerSettingsSet = (input: WorkerSettings) => call<WorkerSettings>('worker_settings_set', { input });

export type CliEntryState = 'missing' | 'valid' | 'broken' | 'conflict';

export interface CliEntryView {
  state: CliEntryState;
  entry_path: string;
  app_cli_path: string | null;
  path_contains_entry_directory: boolean;
  resolved_command: string | null;
  command_resolves_to_app_cli: boolean;
  daemon_available: boolean;
}

export const cliEntryStatus = () => call<CliEntryView>('cli_entry_status', {});
export const cliEntryInstall = () => call<CliEntryView>('cli_entry_install', {});
export const cliEntryRemove = () => call<CliEntryView>('cli_entry_remove', {});

export interface CapacityStatus {
  max_active_bytes: Json | null;
  active_bytes: Json | null;
  measured_at_ms: Json | null;
  state: string;
  reason: string;
}

export const observationCapacityGet = () => call<CapacityStatus>('observation_capacity_get', {});
// `max_active_bytes` null lifts the limit.
export const observationCapacitySet = (input: { max_active_bytes: Json | null }) =>
  call<CapacityStatus>('observation_capacity_set', { input });
