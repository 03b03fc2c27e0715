// Every text of the page in English and Simplified Chinese, one table per language with the same keys: a
// key missing from either table does not compile. The first script carries the shell's texts and those of
// the views it draws itself (Home, the shared views, the failures); every other area's texts come with the
// area's own code, which brings its tables before any of its views is drawn.

// The first script's tables, each joined to the page's tables as its module is evaluated.
import './messages/agents-shown';
import './messages/codes';
import './messages/home';
import './messages/sessions-shown';
import './messages/views';
import { type AreaMessages, defineMessages, loadedMessages } from './messages/define';
import type { agentsMessages } from './messages/agents';
import type { agentsShownMessages } from './messages/agents-shown';
import type { codesMessages } from './messages/codes';
import type { homeMessages } from './messages/home';
import type { modelsMessages } from './messages/models';
import type { catalogMessages } from './messages/models-catalog';
import type { routingMessages } from './messages/routing';
import type { sessionsMessages } from './messages/sessions';
import type { sessionsShownMessages } from './messages/sessions-shown';
import type { settingsMessages } from './messages/settings';
import type { trialMessages } from './messages/trial';
import type { viewsMessages } from './messages/views';

const sharedEnglish = {
  app_name: 'Norvane',
  quit: 'Quit',
  quitting: 'Quitting…',
  loading: 'Loading…',
  unavailable: 'Unavailable',
  yes: 'Yes',
  no: 'No',
  none: 'None',
  // A value followed by a note on it, as in "Yes (connected)".
  value_with_note: '{value} ({note})',
  colon: ': ',
  refresh: 'Refresh',

  startup_heading: 'Service start',
  startup_starting: 'Starting the local service…',
  startup_ready: 'The local service is running.',
  startup_failed: 'The local service did not start.',
  startup_code: 'What went wrong',
  startup_cause: 'Cause',
  startup_refused_folder:
    'The folder {folder}, on the way to Norvane’s data folder, is not kept from other users: another user owns it, or others may write into it, so they could move Norvane’s data folder away and put one of theirs in its place. Fix that folder’s owner and permissions, then start Norvane again.',
  startup_phase: 'Storage upgrade step',
  phase_source_check: 'Checking the stored data',
  phase_backup: 'Backing up the stored data',
  phase_conversion: 'Converting the stored data',
  phase_validation: 'Validating the converted data',
  phase_service_recovery: 'Bringing the service back',
  recovery_heading: 'What you can do',
  cause_missing_package: 'The stored data package is missing.',
  cause_invalid_package: 'The stored data package is damaged.',
  cause_insufficient_space: 'There is not enough free disk space.',
  cause_access_denied: 'Access to the stored data was denied.',
  cause_locked: 'The stored data is in use by another process.',
  cause_missing_key: 'The key of the stored data is not available.',
  cause_unsupported_format: 'The stored data is in a format this version cannot read.',
  cause_namespace_unavailable: 'The storage location is not available.',
  cause_migration_failed: 'Upgrading the stored data failed.',
  cause_unknown_state: 'The stored data is in an unknown state.',
  action_retry_current: 'Close anything else that uses Norvane’s data, then start Norvane again.',
  advice_free_disk_space:
    'There is no space left on the disk that holds Norvane’s data. Free some space on that disk, then start Norvane again.',
  action_resume_current: 'Start Norvane again to resume the storage upgrade.',
  action_restore_complete_group: 'Restore your data from the backup folder, then start Norvane again.',
  action_preserve_and_diagnose: 'Keep the data folder as it is and send the diagnostic log to support.',
  storage_space: 'Space needed: {required}; available: {available}',
  backup_directory: 'Backup folder',
  open_recovery_folder: 'Open recovery folder',

  service_heading: 'Service',
  daemon_role: 'Role',
  gateway: 'Gateway',
  gateway_not_composed: 'Not set up',
  gateway_empty: 'No routes',
  gateway_no_new_calls: 'Finishing current requests',
  gateway_ready: 'Ready',
  gateway_unavailable: 'Unavailable',
  recovery_ready: 'Can recover after a failure',
  mutation_available: 'Accepts changes',
  active_publication: 'Active publication',
  publication_revision: 'Revision {revision}',
  revisions: 'Configuration revision',
  trusted_authority: 'Norvane’s trusted link',
  trusted_link_missing: 'Not made',
  connection_ready: 'Connected',
  connection_restart_required: 'Restart required',
  connection_not_owned: 'Not owned by this app',
  connection_recovery_required: 'Recovery required',
  pending_operation: 'Waiting on',
  pending_kind_ApplyAgentPlanChange: 'A change to a plan',
  pending_kind_ApplyComputeSave: 'A change to a model source',
  pending_kind_ApplyPriceOverrideChange: 'A change to prices',
  pending_kind_CheckAgentConnection: 'A check of an agent',
  pending_kind_other: 'A change',
  pending_kind_label: 'Operation',
  pending_plan_label: 'Plan',
  restore_names: 'Previous plan names',
  plans_heading: 'Agent plans',
  plan_alias: 'Model name',
  quoted: '“{text}”',
  plans_empty: 'No agent plans yet.',
  drafts_heading: 'Drafts',
  catalog_error: 'The plan list could not be read.',

  diagnostics_heading: 'Diagnostics',
  diagnostic_level: 'Log level',
  level_error: 'Errors only',
  level_warn: 'Warnings',
  level_info: 'Information',
  level_debug: 'Debug',
  diagnostic_problem: 'Problem',
  open_log_folder: 'Open log folder',

  close: 'Close',
  leave_title: 'Leave without saving?',
  leave_message: 'A form on this page has changes that are not saved yet.',
  leave_stay: 'Keep editing',
  leave_move: 'Leave without saving',
  leave_quit: 'Quit without saving',
  leave_close: 'Close the window',
  leave_close_title: 'Close the window with unsaved changes?',
  leave_message_named: 'The changes to {names} are not saved yet.',
  leave_close_kept: 'They stay in the page while Norvane runs, and are lost when it quits.',
  leave_other_forms: '{count} other forms',
  leave_sent_title: 'Quit before the change is answered?',
  leave_sent_named: 'The change to {names} has not been answered by the local service yet.',
  leave_sent_unnamed: 'A change you confirmed has not been answered by the local service yet.',
  leave_sent_lost: 'If you quit now, Norvane stops the local service without waiting for its answer, and the change may be lost.',
  leave_sent_waiting: 'Waiting for the local service to answer, for up to {seconds} seconds. Norvane quits once the change is answered.',
  leave_sent_late: 'The local service did not answer within {seconds} seconds.',
  leave_sent_wait: 'Wait for the answer',
  leave_sent_quit: 'Quit anyway',
  work_decision_service: 'the decision service {name}',
  work_model_defaults: 'the defaults of {name}',
  work_model_prices: 'the prices of {name}',
  work_source_key: 'the key of {name}',
  work_source_keys: 'the keys of {name}',
  work_source_budgets: 'the key budgets of {name}',
  work_source_network: 'the network settings of {name}',
  work_agent_token: 'the agent token of {name}',
  work_plan: 'the plan {name}',
  work_new_plan: 'the new plan',
  confirmation_expired: 'This confirmation expired. Return to the original action and try again.',

  nav_label: 'Areas',
  nav_home: 'Home',
  nav_trial: 'Try a model',
  nav_models: 'Models',
  nav_routing: 'Smart routing',
  nav_agents: 'Agents',
  nav_sessions: 'Sessions',
  nav_settings: 'Settings',

  language: 'Language',
  language_en: 'English',
  language_zh: '简体中文',
  theme: 'Theme',
  theme_system: 'System',
  theme_light: 'Light',
  theme_dark: 'Dark',
  updates: 'Updates',
  retry: 'Retry',
  cancel: 'Cancel',
  save: 'Save',
  check: 'Check',
  copy: 'Copy',
  service_connecting: 'Connecting…',
  banner_recovery_required: 'The connection to the local service must be recovered before changes can be made.',
  banner_restart_required: 'Norvane lost its trusted link to the local service. Restart Norvane to make it again.',
  banner_service_stopped:
    'The local service has stopped, so Norvane cannot read or change your agents, models and plans. Restart Norvane to start it again.',
  banner_service_not_answering:
    'The local service is not answering. Norvane keeps asking and shows everything again once it answers.',
  banner_service_slow: 'The local service is slow to answer. Norvane keeps waiting for it; what the page shows may be out of date.',
  banner_restart: 'Restart Norvane',
  banner_restarting: 'Restarting Norvane…',
  service_wait: 'Shown again once the local service answers.',
  banner_not_owned: 'The local service belongs to another copy of Norvane. Quit and start Norvane again.',
  recover: 'Recover',
  appearance_heading: 'Language and theme',

  failure_service_unavailable: 'The local service is not running.',
  failure_changed_while_read: 'The data changed while it was read. Refresh to see the current state.',
  failure_may_have_applied: 'The change may have been applied. Check its result before trying again.',
  feature_off_key_budgets: 'Key budgets are not turned on in the local service. What you entered stays in the form.',
  feature_off_prices: 'Setting your own prices is not turned on in the local service. The prices you typed stay in the form.',
  feature_off_model_defaults: 'Model defaults are not turned on in the local service. Your choices stay in the form.',
  feature_ahead_key_budgets: 'Key budgets are not turned on in the local service, so a budget cannot be saved for now.',
  feature_ahead_prices: 'Setting your own prices is not turned on in the local service, so a price cannot be saved for now.',
  feature_ahead_model_defaults: 'Model defaults are not turned on in the local service, so they cannot be saved for now.',
  failure_interrupted: 'This request was interrupted. Start it again.',
  failure_unknown_code: 'Norvane could not finish this action.',
  reason_unknown_code: 'Norvane has no description for this reason.',
  failure_page_fault: 'Norvane turned this request down before it reached the local service, so nothing was changed. Details says why.',
  failure_refused_command: 'Command',
  failure_refused_reason: 'Why',
  failure_refused_said: 'As the desktop put it',
  failure_refused_unknown_command: 'This version of Norvane has no such command.',
  failure_refused_not_allowed: 'This window may not use this command.',
  failure_refused_arguments: 'The values sent for “{key}” were not accepted.',
  failure_refused_arguments_unnamed: 'The values sent were not accepted.',
  failure_too_long: 'The request was too long. Shorten what you entered and try again.',
  failure_code_label: 'Code',

  page_confirm: 'Confirm',
  tracker_waiting: 'Waiting for the service…',
  tracker_sent_saving: 'Saving…',
  tracker_sent_waiting: 'The change was sent. The local service has not answered yet; the page waits for its answer.',
  tracker_close: 'Close',
  tracker_ended: 'The change has ended.',
  tracker_state_submitted: 'Submitted',
  tracker_state_queued: 'Queued',
  tracker_state_running: 'In progress',
  tracker_state_applying: 'Applying',
  tracker_state_succeeded: 'Done',
  tracker_state_needs_attention: 'Needs attention',
  tracker_state_rolled_back: 'Rolled back',
  tracker_budget_blocker: '{reason}: the route declares {declared} tokens of context, the change would give {proposed}.',
  tracker_budget_reason_capacity_reduced: 'Capacity reduced',
  tracker_budget_reason_plan_missing: 'Plan missing',
  tracker_budget_reason_budget_unavailable: 'Budget unavailable',
  tracker_change_unnamed: 'Saving your change',
  tracker_source_add: 'Adding source {name}',
  tracker_source_save: 'Saving source {name}',
  tracker_source_rename: 'Renaming source {name}',
  tracker_source_delete: 'Deleting source {name}',
  tracker_source_enable: 'Turning on source {name}',
  tracker_source_disable: 'Turning off source {name}',
  tracker_source_models_add: 'Adding models to source {name}',
  tracker_source_models_remove: 'Removing models from source {name}',
  tracker_source_keys: 'Saving the keys of source {name}',
  tracker_source_budgets: 'Saving the budgets of source {name}',
  tracker_source_network: 'Saving the network settings of source {name}',
  tracker_model_defaults: 'Saving the defaults of model {name}',
  tracker_model_price: 'Saving the price of model {name}',
  tracker_plan_rename: 'Renaming plan {name}',
  tracker_plan_restore_name: 'Restoring the name of plan {name}',
  tracker_plan_publish: 'Publishing plan {name}',
  tracker_plan_save_draft: 'Saving a draft of plan {name}',
  tracker_plan_enable: 'Turning on plan {name}',
  tracker_plan_disable: 'Turning off plan {name}',
  tracker_plan_discard_draft: 'Discarding the draft of plan {name}',
  tracker_plan_delete: 'Deleting plan {name}',
  tracker_route_references: 'Refreshing the plans’ route references',
  tracker_agent_settings: 'Changing the settings of {name}',
  // Each change's words once it went through: the heading then says what was done.
  tracker_change_unnamed_done: 'Your change was saved',
  tracker_source_add_done: 'Source {name} was added',
  tracker_source_save_done: 'Source {name} was saved',
  tracker_source_rename_done: 'Source {name} was renamed',
  tracker_source_delete_done: 'Source {name} was deleted',
  tracker_source_enable_done: 'Source {name} was turned on',
  tracker_source_disable_done: 'Source {name} was turned off',
  tracker_source_models_add_done: 'Models were added to source {name}',
  tracker_source_models_remove_done: 'Models were removed from source {name}',
  tracker_source_keys_done: 'The keys of source {name} were saved',
  tracker_source_budgets_done: 'The budgets of source {name} were saved',
  tracker_source_network_done: 'The network settings of source {name} were saved',
  tracker_model_defaults_done: 'The defaults of model {name} were saved',
  tracker_model_price_done: 'The price of model {name} was saved',
  tracker_plan_rename_done: 'Plan {name} was renamed',
  tracker_plan_restore_name_done: 'The name of plan {name} was restored',
  tracker_plan_publish_done: 'Plan {name} was published',
  tracker_plan_save_draft_done: 'A draft of plan {name} was saved',
  tracker_plan_enable_done: 'Plan {name} was turned on',
  tracker_plan_disable_done: 'Plan {name} was turned off',
  tracker_plan_discard_draft_done: 'The draft of plan {name} was discarded',
  tracker_plan_delete_done: 'Plan {name} was deleted',
  tracker_route_references_done: 'The plans’ route references were refreshed',
  tracker_agent_settings_done: 'The settings of {name} were changed',
};

export type Language = 'en' | 'zh';

const sharedChinese: Record<keyof typeof sharedEnglish, string> = {
  app_name: 'Norvane',
  quit: '退出',
  quitting: '正在退出…',
  loading: '正在加载…',
  unavailable: '不可用',
  yes: '是',
  no: '否',
  none: '无',
  value_with_note: '{value}（{note}）',
  colon: '：',
  refresh: '刷新',

  startup_heading: '服务启动',
  startup_starting: '正在启动本地服务…',
  startup_ready: '本地服务正在运行。',
  startup_failed: '本地服务未能启动。',
  startup_code: '出了什么问题',
  startup_cause: '原因',
  startup_refused_folder:
    '通往 Norvane 数据文件夹的路径上的文件夹 {folder} 未对其他用户加以保护：它属于另一个用户，或其他人可以写入，因此他们可能把 Norvane 的数据文件夹移走并换成他们自己的。请修正该文件夹的所有者和权限，然后重新启动 Norvane。',
  startup_phase: '存储升级步骤',
  phase_source_check: '正在检查已存数据',
  phase_backup: '正在备份已存数据',
  phase_conversion: '正在转换已存数据',
  phase_validation: '正在校验转换后的数据',
  phase_service_recovery: '正在恢复服务',
  recovery_heading: '你可以这样做',
  cause_missing_package: '存储数据包缺失。',
  cause_invalid_package: '存储数据包已损坏。',
  cause_insufficient_space: '磁盘可用空间不足。',
  cause_access_denied: '访问存储数据被拒绝。',
  cause_locked: '存储数据正被其他进程使用。',
  cause_missing_key: '存储数据的密钥不可用。',
  cause_unsupported_format: '存储数据的格式无法被此版本读取。',
  cause_namespace_unavailable: '存储位置不可用。',
  cause_migration_failed: '存储数据升级失败。',
  cause_unknown_state: '存储数据处于未知状态。',
  action_retry_current: '关闭其他正在使用 Norvane 数据的程序，然后重新启动 Norvane。',
  advice_free_disk_space: '保存 Norvane 数据的磁盘已没有剩余空间。请在该磁盘上释放一些空间，然后重新启动 Norvane。',
  action_resume_current: '重新启动 Norvane 以继续存储升级。',
  action_restore_complete_group: '从备份文件夹恢复数据，然后重新启动 Norvane。',
  action_preserve_and_diagnose: '请保持数据文件夹原样，并将诊断日志发送给支持人员。',
  storage_space: '所需空间：{required}；可用空间：{available}',
  backup_directory: '备份文件夹',
  open_recovery_folder: '打开恢复文件夹',

  service_heading: '服务',
  daemon_role: '角色',
  gateway: '网关',
  gateway_not_composed: '尚未设置',
  gateway_empty: '没有路由',
  gateway_no_new_calls: '正在完成当前请求',
  gateway_ready: '就绪',
  gateway_unavailable: '不可用',
  recovery_ready: '可在故障后恢复',
  mutation_available: '接受更改',
  active_publication: '当前发布',
  publication_revision: '修订 {revision}',
  revisions: '配置修订',
  trusted_authority: 'Norvane 的受信任连接',
  trusted_link_missing: '未建立',
  connection_ready: '已连接',
  connection_restart_required: '需要重新启动',
  connection_not_owned: '不归此应用所有',
  connection_recovery_required: '需要恢复',
  pending_operation: '等待中的操作',
  pending_kind_ApplyAgentPlanChange: '方案的更改',
  pending_kind_ApplyComputeSave: '模型来源的更改',
  pending_kind_ApplyPriceOverrideChange: '价格的更改',
  pending_kind_CheckAgentConnection: 'Agent 的检查',
  pending_kind_other: '一项更改',
  pending_kind_label: '操作',
  pending_plan_label: '方案',
  restore_names: '以前的方案名称',
  plans_heading: 'Agent 方案',
  plan_alias: '模型名称',
  quoted: '“{text}”',
  plans_empty: '还没有 Agent 方案。',
  drafts_heading: '草稿',
  catalog_error: '无法读取方案列表。',

  diagnostics_heading: '诊断',
  diagnostic_level: '日志级别',
  level_error: '仅错误',
  level_warn: '警告',
  level_info: '信息',
  level_debug: '调试',
  diagnostic_problem: '问题',
  open_log_folder: '打开日志文件夹',

  close: '关闭',
  leave_title: '不保存就离开吗？',
  leave_message: '此页面的表单中有尚未保存的更改。',
  leave_stay: '继续编辑',
  leave_move: '不保存并离开',
  leave_quit: '不保存并退出',
  leave_close: '关闭窗口',
  leave_close_title: '关闭有未保存更改的窗口吗？',
  leave_message_named: '{names}的更改尚未保存。',
  leave_close_kept: 'Norvane 运行期间这些更改会保留在页面中，退出后将会丢失。',
  leave_other_forms: '其他 {count} 个表单',
  leave_sent_title: '在更改得到答复前退出吗？',
  leave_sent_named: '对{names}的更改尚未得到本地服务的答复。',
  leave_sent_unnamed: '您确认的一项更改尚未得到本地服务的答复。',
  leave_sent_lost: '如果现在退出，Norvane 会停止本地服务而不等待答复，此更改可能会丢失。',
  leave_sent_waiting: '正在等待本地服务答复，最多 {seconds} 秒。更改得到答复后，Norvane 即会退出。',
  leave_sent_late: '本地服务在 {seconds} 秒内没有答复。',
  leave_sent_wait: '等待答复',
  leave_sent_quit: '仍然退出',
  work_decision_service: '决策服务 {name}',
  work_model_defaults: '{name} 的默认设置',
  work_model_prices: '{name} 的价格',
  work_source_key: '{name} 的密钥',
  work_source_keys: '{name} 的密钥',
  work_source_budgets: '{name} 的密钥预算',
  work_source_network: '{name} 的网络设置',
  work_agent_token: '{name} 的 Agent 令牌',
  work_plan: '方案 {name}',
  work_new_plan: '新方案',
  confirmation_expired: '这项确认已失效，请返回原操作后重试。',

  nav_label: '区域',
  nav_home: '首页',
  nav_trial: '试用模型',
  nav_models: '模型',
  nav_routing: '智能路由',
  nav_agents: 'Agent',
  nav_sessions: '会话',
  nav_settings: '设置',

  language: '语言',
  language_en: 'English',
  language_zh: '简体中文',
  theme: '主题',
  theme_system: '跟随系统',
  theme_light: '浅色',
  theme_dark: '深色',
  updates: '更新',
  retry: '重试',
  cancel: '取消',
  save: '保存',
  check: '检查',
  copy: '复制',
  service_connecting: '正在连接…',
  banner_recovery_required: '需要先恢复与本地服务的连接，才能进行更改。',
  banner_restart_required: 'Norvane 与本地服务之间的可信连接已中断。请重新启动 Norvane 以重新建立连接。',
  banner_service_stopped: '本地服务已停止，Norvane 无法读取或更改你的 Agent、模型和方案。请重新启动 Norvane 以再次启动它。',
  banner_service_not_answering: '本地服务没有响应。Norvane 会继续询问，服务恢复响应后将重新显示全部内容。',
  banner_service_slow: '本地服务响应缓慢。Norvane 会继续等待；页面显示的内容可能不是最新的。',
  banner_restart: '重新启动 Norvane',
  banner_restarting: '正在重新启动 Norvane…',
  service_wait: '本地服务恢复响应后将再次显示。',
  banner_not_owned: '本地服务属于另一个 Norvane 副本，请退出并重新启动 Norvane。',
  recover: '恢复',
  appearance_heading: '语言和主题',

  failure_service_unavailable: '本地服务未运行。',
  failure_changed_while_read: '读取时数据已变化，请刷新以查看当前状态。',
  failure_may_have_applied: '更改可能已生效，请先查看结果再重试。',
  feature_off_key_budgets: '本地服务未开启密钥预算。填写的内容仍保留在表单中。',
  feature_off_prices: '本地服务未开启自定义价格。输入的价格仍保留在表单中。',
  feature_off_model_defaults: '本地服务未开启模型默认设置。所做的选择仍保留在表单中。',
  feature_ahead_key_budgets: '本地服务未开启密钥预算，暂时无法保存预算。',
  feature_ahead_prices: '本地服务未开启自定义价格，暂时无法保存价格。',
  feature_ahead_model_defaults: '本地服务未开启模型默认设置，暂时无法保存。',
  failure_interrupted: '此请求已中断，请重新开始。',
  failure_unknown_code: 'Norvane 未能完成此操作。',
  reason_unknown_code: 'Norvane 无法说明此原因。',
  failure_page_fault: 'Norvane 在请求到达本地服务之前拒绝了它，因此没有任何更改。原因见“详细信息”。',
  failure_refused_command: '命令',
  failure_refused_reason: '原因',
  failure_refused_said: '桌面程序的原话',
  failure_refused_unknown_command: '此版本的 Norvane 没有这个命令。',
  failure_refused_not_allowed: '此窗口不能使用这个命令。',
  failure_refused_arguments: '为“{key}”发送的值未被接受。',
  failure_refused_arguments_unnamed: '发送的值未被接受。',
  failure_too_long: '请求过长。请缩短输入的内容后重试。',
  failure_code_label: '代码',

  page_confirm: '确认',
  tracker_waiting: '正在等待服务…',
  tracker_sent_saving: '正在保存…',
  tracker_sent_waiting: '更改已发送，本地服务尚未答复，页面正在等待答复。',
  tracker_close: '关闭',
  tracker_ended: '更改已结束。',
  tracker_state_submitted: '已提交',
  tracker_state_queued: '排队中',
  tracker_state_running: '进行中',
  tracker_state_applying: '正在应用',
  tracker_state_succeeded: '已完成',
  tracker_state_needs_attention: '需要处理',
  tracker_state_rolled_back: '已回滚',
  tracker_budget_blocker: '{reason}：该路由声明的上下文为 {declared} 个词元，更改后将为 {proposed}。',
  tracker_budget_reason_capacity_reduced: '容量减少',
  tracker_budget_reason_plan_missing: '方案缺失',
  tracker_budget_reason_budget_unavailable: '预算不可用',
  tracker_change_unnamed: '正在保存更改',
  tracker_source_add: '正在添加来源 {name}',
  tracker_source_save: '正在保存来源 {name}',
  tracker_source_rename: '正在重命名来源 {name}',
  tracker_source_delete: '正在删除来源 {name}',
  tracker_source_enable: '正在启用来源 {name}',
  tracker_source_disable: '正在停用来源 {name}',
  tracker_source_models_add: '正在向来源 {name} 添加模型',
  tracker_source_models_remove: '正在从来源 {name} 移除模型',
  tracker_source_keys: '正在保存来源 {name} 的密钥',
  tracker_source_budgets: '正在保存来源 {name} 的预算',
  tracker_source_network: '正在保存来源 {name} 的网络设置',
  tracker_model_defaults: '正在保存模型 {name} 的默认设置',
  tracker_model_price: '正在保存模型 {name} 的价格',
  tracker_plan_rename: '正在重命名方案 {name}',
  tracker_plan_restore_name: '正在恢复方案 {name} 的名称',
  tracker_plan_publish: '正在发布方案 {name}',
  tracker_plan_save_draft: '正在保存方案 {name} 的草稿',
  tracker_plan_enable: '正在启用方案 {name}',
  tracker_plan_disable: '正在停用方案 {name}',
  tracker_plan_discard_draft: '正在放弃方案 {name} 的草稿',
  tracker_plan_delete: '正在删除方案 {name}',
  tracker_route_references: '正在刷新各方案的路由引用',
  tracker_agent_settings: '正在更改 {name} 的设置',
  // Each change's words once it went through: the heading then says what was done.
  tracker_change_unnamed_done: '更改已保存',
  tracker_source_add_done: '已添加来源 {name}',
  tracker_source_save_done: '已保存来源 {name}',
  tracker_source_rename_done: '已重命名来源 {name}',
  tracker_source_delete_done: '已删除来源 {name}',
  tracker_source_enable_done: '已启用来源 {name}',
  tracker_source_disable_done: '已停用来源 {name}',
  tracker_source_models_add_done: '已向来源 {name} 添加模型',
  tracker_source_models_remove_done: '已从来源 {name} 移除模型',
  tracker_source_keys_done: '已保存来源 {name} 的密钥',
  tracker_source_budgets_done: '已保存来源 {name} 的预算',
  tracker_source_network_done: '已保存来源 {name} 的网络设置',
  tracker_model_defaults_done: '已保存模型 {name} 的默认设置',
  tracker_model_price_done: '已保存模型 {name} 的价格',
  tracker_plan_rename_done: '已重命名方案 {name}',
  tracker_plan_restore_name_done: '已恢复方案 {name} 的名称',
  tracker_plan_publish_done: '已发布方案 {name}',
  tracker_plan_save_draft_done: '已保存方案 {name} 的草稿',
  tracker_plan_enable_done: '已启用方案 {name}',
  tracker_plan_disable_done: '已停用方案 {name}',
  tracker_plan_discard_draft_done: '已放弃方案 {name} 的草稿',
  tracker_plan_delete_done: '已删除方案 {name}',
  tracker_route_references_done: '已刷新各方案的路由引用',
  tracker_agent_settings_done: '已更改 {name} 的设置',
};

export const sharedMessages = defineMessages(sharedEnglish, sharedChinese);

type KeysOf<Messages> = Messages extends AreaMessages<infer Keys> ? Keys : never;

// Every key of the page: those of the tables the first script carries and those each area's code brings.
export type TextKey = KeysOf<
  | typeof sharedMessages
  | typeof homeMessages
  | typeof viewsMessages
  | typeof codesMessages
  | typeof agentsShownMessages
  | typeof sessionsShownMessages
  | typeof trialMessages
  | typeof modelsMessages
  | typeof catalogMessages
  | typeof routingMessages
  | typeof agentsMessages
  | typeof sessionsMessages
  | typeof settingsMessages
>;

// The texts loaded so far, one table per language; an area's keys are there once the area's code is.
export const messageTables = loadedMessages as Record<Language, Record<TextKey, string>>;

// The page's language follows the document's: Chinese when it begins with "zh", English otherwise.
export function currentLanguage(): Language {
  const lang = typeof document === 'undefined' ? '' : document.documentElement.lang || '';
  return lang.toLowerCase().startsWith('zh') ? 'zh' : 'en';
}

// "{name}" is params[name]; "{name|one|other}" is `one` when params[name] is 1 and `other` otherwise, for the
// English words that follow a count ("1 key", "2 keys"). A count may come as a formatted text ("1,200").
export function format(text: string, params: Record<string, unknown> = {}): string {
  return text
    .replace(/\{(\w+)\|([^|{}]*)\|([^|{}]*)\}/g, (whole, name: string, one: string, other: string) =>
      Object.hasOwn(params, name) ? (Number(String(params[name]).replace(/[,\s]/g, '')) === 1 ? one : other) : whole,
    )
    .replace(/\{(\w+)\}/g, (whole, name: string, offset: number, template: string) => {
      if (!Object.hasOwn(params, name)) return whole;
      const value = String(params[name]);
      const { lead, trail } = spacesAround(template[offset - 1] ?? '', value, template[offset + whole.length] ?? '');
      return lead + value + trail;
    });
}

const hanCharacter = /\p{Script=Han}/u;
const latinOrDigit = /[A-Za-z0-9]/;

function meetsApart(left: string, right: string): boolean {
  return (hanCharacter.test(left) && latinOrDigit.test(right)) || (latinOrDigit.test(left) && hanCharacter.test(right));
}

// Chinese sets a Latin word or a number apart from the characters beside it by a space: the spaces to put
// before and after `value` where a text puts it between `before` and `after` (the characters next to it).
export function spacesAround(before: string, value: string, after: string): { lead: string; trail: string } {
  if (value === '') return { lead: '', trail: '' };
  return {
    lead: meetsApart(before.slice(-1), value[0]) ? ' ' : '',
    trail: meetsApart(value[value.length - 1], after.slice(0, 1)) ? ' ' : '',
  };
}

// The text for `key` with each "{name}" replaced by params[name].
export function t(key: TextKey, params: Record<string, unknown> = {}): string {
  return format(messageTables[currentLanguage()][key], params);
}

// A text chosen by a value the desktop sent, or the value itself when the page has no text for it.
export function tValue(prefix: string, value: unknown): string {
  const key = `${prefix}_${String(value)}`;
  const table = messageTables[currentLanguage()];
  return Object.hasOwn(table, key) ? table[key as TextKey] : String(value);
}
