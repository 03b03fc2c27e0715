// Every failure code the page can receive, grouped by where it comes from, each with its words: its English
// and its Chinese text; or the kind of failure whose one text every area shares (the service away, data
// changed while read, an interrupted request, a page fault); or, for a log code that names the log folder,
// its text without the folder and with it. Codes the desktop reads from the service, the update helper or a
// check pass through unchanged and are listed under their source. The code texts, the connection's texts
// and the shared kinds the page shows are all read from this one table.
export type SharedKind = 'service_unavailable' | 'changed_while_read' | 'interrupted' | 'page_fault';

export type Words = readonly [english: string, chinese: string];

export type CodeWords = Words | { readonly shared: SharedKind } | { readonly words: Words; readonly withFolder: Words };

export const failureCodeTable = {
  // Every command's own frame: the caller, the session and the service's reply.
  'command frame': {
    WINDOW_DENIED: { shared: 'page_fault' },
    CLIENT_CONTEXT_INVALID: { shared: 'page_fault' },
    CONFIRMATION_STALE: { shared: 'interrupted' },
    RESIDENT_UNAVAILABLE: { shared: 'service_unavailable' },
    RESIDENT_RESTART_REQUIRED: [
      'The local service has stopped. Restart Norvane to start it again.',
      '本地服务已停止，请重新启动 Norvane 以再次启动它。',
    ],
    READ_SNAPSHOT_CHANGED: { shared: 'changed_while_read' },
    AGENT_SNAPSHOT_CHANGED: { shared: 'changed_while_read' },
    RESPONSE_DATA_MISSING: [
      'The local service answered without the data Norvane asked for. Try again.',
      '本地服务的响应缺少 Norvane 请求的数据，请重试。',
    ],
    RESPONSE_DATA_INVALID: [
      'The local service answered with data Norvane cannot read. Try again; if it keeps happening, Norvane and the service may not match.',
      '本地服务响应的数据无法被 Norvane 读取。请重试；如果一直如此，Norvane 与本地服务的版本可能不匹配。',
    ],
    REQUEST_INVALID: [
      'Norvane could not send this request as it is. Check what you entered and try again.',
      '此请求无法按当前内容发送，请检查输入后重试。',
    ],
    RANDOM_UNAVAILABLE: [
      'Norvane could not create a secure random identifier. Try again.',
      'Norvane 无法生成安全的随机标识，请重试。',
    ],
    CLOCK_UNAVAILABLE: ['The system clock could not be read. Try again.', '无法读取系统时钟，请重试。'],
    CATALOG_LIMIT_EXCEEDED: [
      'The list is larger than Norvane can show at once.',
      '列表超出了 Norvane 一次能显示的数量。',
    ],
    CATALOG_PAGE_INVALID: [
      'The local service answered with a list page Norvane cannot read. Refresh and try again.',
      '本地服务返回的列表页无法读取，请刷新后重试。',
    ],
  },
  // Confirmations the user answers in Norvane's own dialog, and the changes they start.
  confirmation: {
    CONFIRMATION_ALREADY_OPEN: [
      'Another confirmation is still open. Answer it first.',
      '还有一个确认尚未处理，请先处理它。',
    ],
    CONFIRMATION_EXPIRED: { shared: 'interrupted' },
    CONFIRMATION_KIND_MISMATCH: [
      'The confirmation answered another kind of change. Nothing was applied; start again.',
      '确认对应的是另一种更改，未应用任何更改，请重新开始。',
    ],
    CONFIRMATION_UNAVAILABLE: [
      'Norvane cannot ask for confirmations right now. Quit and start Norvane again.',
      'Norvane 目前无法请求确认，请退出并重新启动 Norvane。',
    ],
    TRUSTED_AUTHORITY_UNAVAILABLE: [
      'Norvane’s connection to the service for protected steps is not available. Quit and start Norvane again.',
      'Norvane 与服务之间用于受保护步骤的连接不可用，请退出并重新启动 Norvane。',
    ],
    TRUSTED_AUTHORITY_BUSY: [
      'Norvane is busy with another protected step. Wait a moment and try again.',
      'Norvane 正在处理另一个受保护的步骤，请稍候再试。',
    ],
    PROTECTED_INPUT_INVALID: [
      'The key or secret cannot be used as entered. Check it and enter it again.',
      '所输入的密钥或机密无法使用，请检查后重新输入。',
    ],
    PROTECTED_INPUT_UNAVAILABLE: [
      'The key or secret you entered is no longer held. Enter it again.',
      '你输入的密钥或机密已不再保留，请重新输入。',
    ],
    REGISTRATION_INVALID: [
      'The protected input could not be registered. Enter it again.',
      '无法登记受保护的输入，请重新输入。',
    ],
    REGISTRATION_ACK_INVALID: [
      'The local service did not confirm the protected input. Enter it again.',
      '本地服务未确认受保护的输入，请重新输入。',
    ],
    REGISTRATION_ACK_MISMATCH: [
      'The local service confirmed a different protected input. Enter it again.',
      '本地服务确认的受保护输入与所发送的不同，请重新输入。',
    ],
    RESPONSE_OPERATION_MISSING: [
      'The local service accepted the change but did not say which operation carries it. Refresh to see whether it was applied.',
      '本地服务已接受更改，但未说明由哪项操作执行。请刷新以查看是否已应用。',
    ],
    RESPONSE_OPERATION_MISMATCH: [
      'The local service reported another operation than the one Norvane follows. Refresh to see the current state.',
      '本地服务报告的操作与 Norvane 跟踪的不同，请刷新以查看当前状态。',
    ],
    OPERATION_RESULT_UNVERIFIED: [
      'Norvane could not confirm the result of the change. Refresh to see whether it was applied.',
      'Norvane 无法确认更改的结果，请刷新以查看是否已应用。',
    ],
    OPERATION_SNAPSHOT_STALE: { shared: 'interrupted' },
    OPERATION_IDENTITY_MISMATCH: [
      'The service reports a different change than the one sent. Refresh to see the current state.',
      '服务报告的更改与发送的不一致，请刷新以查看当前状态。',
    ],
    OPERATION_NOT_FOUND: [
      'The local service no longer knows this change. Refresh to see the current state.',
      '本地服务已找不到这项更改，请刷新以查看当前状态。',
    ],
    OBSERVATION_STOPPED: [
      'Norvane stopped following this change. Refresh to see its result.',
      'Norvane 已停止跟踪这项更改，请刷新以查看结果。',
    ],
  },
  // The daemon's own error codes, carried in its reply envelope.
  backend: {
    UNKNOWN_COMMAND: [
      'The local service does not know this request. Norvane and the service may not match; update Norvane.',
      '本地服务不认识此请求。Norvane 与本地服务的版本可能不匹配，请更新 Norvane。',
    ],
    INVALID_ARGUMENTS: [
      'The local service did not accept the values of this request. Check what you entered and try again.',
      '本地服务不接受此请求中的值，请检查输入后重试。',
    ],
    SCHEMA_INCOMPATIBLE: [
      'The local service speaks another version of this request. Update Norvane.',
      '本地服务使用此请求的另一个版本，请更新 Norvane。',
    ],
    MACHINE_SCHEMA_INCOMPATIBLE: [
      'The local service’s stored data has a version this copy of Norvane cannot use. Update Norvane.',
      '本地服务已存数据的版本无法被此 Norvane 使用，请更新 Norvane。',
    ],
    FEATURE_NOT_ENABLED: [
      'This feature is not turned on in the local service.',
      '本地服务未开启此功能。',
    ],
    NOT_IMPLEMENTED: [
      'The local service cannot do this yet.',
      '本地服务暂不支持此操作。',
    ],
    REVISION_CONFLICT: { shared: 'changed_while_read' },
    CONTROL_WAIT_CAPACITY_EXCEEDED: [
      'The local service is busy with many requests. Wait a moment and try again.',
      '本地服务正忙于处理大量请求，请稍候再试。',
    ],
    WORKER_CAPACITY_EXCEEDED: [
      'As many delegated tasks are running as allowed. Wait for one to finish, or raise the limit in Settings.',
      '正在运行的委派任务已达上限。请等待其中一个完成，或在“设置”中提高上限。',
    ],
    WORKER_EXECUTION_FAILED: [
      'The delegated task could not be run. Check the programs it runs with under Agents → Task workers.',
      '委派任务无法运行。请在“Agent → 任务执行器”中检查它使用的程序。',
    ],
    CHANGE_PREVIEW_STALE: [
      'Things changed since this change was prepared. Prepare it again.',
      '准备此更改后情况已有变化，请重新准备。',
    ],
    IDEMPOTENCY_KEY_REUSED: [
      'The service already holds a different change under this request. Refresh to see the current state.',
      '服务已在此请求下保存了另一项更改，请刷新以查看当前状态。',
    ],
    AGENT_AUTH_PRECEDENCE_CONFLICT: [
      'The agent’s own sign-in settings take precedence over the ones Norvane would write. Remove them from the agent’s configuration first.',
      '该 Agent 自身的登录设置优先于 Norvane 将写入的设置，请先从 Agent 的配置中移除它们。',
    ],
    QODER_MODEL_BUDGET_CONFLICT: [
      'The model’s context is larger than the budget Qoder allows for it. Choose another model or lower the context.',
      '该模型的上下文超出了 Qoder 为它允许的预算，请选择其他模型或降低上下文。',
    ],
    CAPABILITY_DENIED: [
      'The local service refused this action for this caller.',
      '本地服务拒绝了此调用方的这项操作。',
    ],
    CAPABILITY_UNAVAILABLE: [
      'This action is not available on this computer right now.',
      '这项操作目前在此计算机上不可用。',
    ],
    RESOURCE_NOT_FOUND: [
      'What this action refers to no longer exists. Refresh to see the current state.',
      '此操作所指的对象已不存在，请刷新以查看当前状态。',
    ],
    SNAPSHOT_UNAVAILABLE: [
      'The local service could not read its current state. Try again in a moment.',
      '本地服务无法读取其当前状态，请稍后重试。',
    ],
    DAEMON_UNAVAILABLE: { shared: 'service_unavailable' },
    GATEWAY_UNAVAILABLE: [
      'The gateway is not running, so agents cannot send requests now. Check the gateway listener in Settings.',
      '网关未运行，Agent 目前无法发送请求。请在“设置”中检查网关监听。',
    ],
    OBSERVATION_UNAVAILABLE: [
      'Recorded sessions cannot be read right now. Check the record storage in Settings.',
      '目前无法读取已记录的会话，请在“设置”中检查记录存储。',
    ],
    SCOPE_TOO_LARGE: [
      'This asks for too much at once. Choose a shorter period or fewer items.',
      '一次请求的内容过多，请选择更短的时间段或更少的项目。',
    ],
    NO_SUPPORTED_AGENT: [
      'No supported agent was found on this computer. Install one, then refresh.',
      '此计算机上没有找到受支持的 Agent，请先安装，然后刷新。',
    ],
    ACTION_REQUIRED: [
      'The local service needs you to act first. Look at the page for what is waiting.',
      '本地服务需要你先进行操作，请在页面上查看待处理的事项。',
    ],
    OPERATION_NEEDS_ATTENTION: [
      'The change stopped and needs your attention. Look at its result before trying again.',
      '更改已停止，需要你处理。请先查看其结果再重试。',
    ],
    INTERNAL: [
      'The local service met an internal error. Try again; if it keeps happening, send the diagnostic log to support.',
      '本地服务遇到内部错误。请重试；如果一直如此，请将诊断日志发送给支持人员。',
    ],
  },
  // The control connection to the service (the client's own failure names).
  connection: {
    locator_unavailable: ['The local service could not be found.', '找不到本地服务。'],
    transport_unavailable: ['The connection to the local service failed.', '与本地服务的连接失败。'],
    deadline: ['The local service did not answer in time.', '本地服务未及时响应。'],
    peer_rejected: ['The local service is not the one Norvane trusts.', '本地服务不是 Norvane 信任的服务。'],
    schema_incompatible: ['The local service speaks another version of the protocol.', '本地服务使用的协议版本不同。'],
    frame_invalid: ['The local service sent an answer that could not be read.', '本地服务发送的响应无法读取。'],
    frame_too_large: ['The answer of the local service was too large.', '本地服务的响应过大。'],
    response_mismatch: ['The local service answered another request.', '本地服务响应了另一个请求。'],
    protected_input_unavailable: ['The protected input is no longer available. Enter it again.', '受保护的输入已不可用，请重新输入。'],
    observation_stopped: ['The observation has ended.', '观察已结束。'],
    unsupported_platform: ['This system does not support the local service.', '此系统不支持本地服务。'],
  },
  // The diagnostic log's commands, which answer with a bare lower-case code.
  diagnostics: {
    window_denied: { shared: 'page_fault' },
    client_context_invalid: { shared: 'page_fault' },
    path_unsafe: {
      words: [
        'The log folder is not a private folder of yours, so Norvane does not open it.',
        '日志文件夹不是你的私有文件夹，Norvane 不会打开它。',
      ],
      withFolder: [
        'The log folder is not a private folder of yours, so Norvane does not open it. Check the folder {folder}.',
        '日志文件夹不是你的私有文件夹，Norvane 不会打开它。请检查文件夹 {folder}。',
      ],
    },
    settings_invalid: [
      'The stored log settings are not valid. Choose the log level again.',
      '已保存的日志设置无效，请重新选择日志级别。',
    ],
    settings_conflict: [
      'The log settings were changed meanwhile. The current level is shown; choose again.',
      '日志设置在此期间已被更改。已显示当前级别，请重新选择。',
    ],
    settings_busy: [
      'The log settings are being saved. Try again in a moment.',
      '正在保存日志设置，请稍后重试。',
    ],
    settings_unwritable: [
      'The log settings could not be saved. Check that the data folder is writable.',
      '无法保存日志设置，请检查数据文件夹是否可写。',
    ],
    settings_unreadable: {
      words: [
        'The stored log settings could not be read, so the default level is in force. Check that Norvane can read the file settings.json in its log folder.',
        '无法读取已保存的日志设置，因此使用默认级别。请检查 Norvane 能否读取其日志文件夹中的 settings.json 文件。',
      ],
      withFolder: [
        'The stored log settings could not be read, so the default level is in force. Check that Norvane can read the file settings.json in the log folder {folder}.',
        '无法读取已保存的日志设置，因此使用默认级别。请检查 Norvane 能否读取日志文件夹 {folder} 中的 settings.json 文件。',
      ],
    },
    settings_file_unsafe: {
      words: [
        'The entry settings.json in the log folder is not a file of yours (it may be a folder or a link), so the default level is in force. Remove that entry; Norvane writes the file again when you choose a level.',
        '日志文件夹中的 settings.json 不是你的文件（可能是文件夹或链接），因此使用默认级别。请删除该项；选择级别时 Norvane 会重新写入该文件。',
      ],
      withFolder: [
        'The entry settings.json in the log folder {folder} is not a file of yours (it may be a folder or a link), so the default level is in force. Remove that entry; Norvane writes the file again when you choose a level.',
        '日志文件夹 {folder} 中的 settings.json 不是你的文件（可能是文件夹或链接），因此使用默认级别。请删除该项；选择级别时 Norvane 会重新写入该文件。',
      ],
    },
    disk_full: [
      'The log settings could not be saved: the disk that holds Norvane’s data is full. Free some space on that disk, then try again.',
      '无法保存日志设置：保存 Norvane 数据的磁盘已满。请在该磁盘上释放一些空间，然后重试。',
    ],
    override_active: [
      'The log level is set for this run from outside Norvane (an environment variable), so it cannot be changed here.',
      '本次运行的日志级别由 Norvane 外部（环境变量）设定，无法在此更改。',
    ],
    unsupported_platform: [
      'The diagnostic log is not available on this system.',
      '此系统上不提供诊断日志。',
    ],
    diagnostics_unavailable: {
      words: [
        'The diagnostic log is not available, or its folder could not be opened.',
        '诊断日志不可用，或无法打开其文件夹。',
      ],
      withFolder: [
        'The diagnostic log is not available, or its folder could not be opened. The folder is {folder}: open it in your file manager.',
        '诊断日志不可用，或无法打开其文件夹。该文件夹位于 {folder}，请在文件管理器中打开。',
      ],
    },
  },
  // Starting the service, and the recovery commands of the start-up screen.
  'start-up': {
    PRIVATE_PATH_UNAVAILABLE: [
      'Norvane’s data folder could not be read or created. Check that ~/.local/share is writable.',
      '无法读取或创建 Norvane 的数据文件夹，请检查 ~/.local/share 是否可写。',
    ],
    PRIVATE_PATH_INVALID: [
      'Norvane’s data folder is not a private folder of yours (it may be a link or shared). Fix its owner and permissions.',
      'Norvane 的数据文件夹不是你的私有文件夹（可能是链接或被共享），请修正其所有者和权限。',
    ],
    APP_DATA_UNAVAILABLE: ['Norvane’s data folder could not be found.', '找不到 Norvane 的数据文件夹。'],
    STANDALONE_LAYOUT_INVALID: [
      'The folders for the local service could not be laid out. Check Norvane’s data folder.',
      '无法为本地服务建立文件夹结构，请检查 Norvane 的数据文件夹。',
    ],
    STANDALONE_INSTALLATION_CONFLICT: [
      'A separately installed local service uses the same folders. Stop or remove it, then start Norvane again.',
      '另一个单独安装的本地服务正在使用相同的文件夹。请停止或移除它，然后重新启动 Norvane。',
    ],
    HOST_LOCK_UNAVAILABLE: [
      'Norvane could not lock its data folder. Quit any other copy of Norvane and try again.',
      'Norvane 无法锁定其数据文件夹。请退出其他 Norvane 副本后重试。',
    ],
    DATA_FOLDER_READ_ONLY: [
      'Norvane’s data folder is on a disk that is mounted read-only, so Norvane cannot write there. Make that disk writable, then start Norvane again.',
      'Norvane 的数据文件夹位于以只读方式挂载的磁盘上，Norvane 无法写入。请使该磁盘可写，然后重新启动 Norvane。',
    ],
    DATA_DISK_FULL: [
      'There is no space left on the disk that holds Norvane’s data, so the change could not be saved. Free some space on that disk, then try again.',
      '保存 Norvane 数据的磁盘已没有剩余空间，因此无法保存更改。请在该磁盘上释放一些空间，然后重试。',
    ],
    RESIDENT_LOCK_UNAVAILABLE: [
      'Norvane could not lock its data folder. Quit any other copy of Norvane and start it again.',
      'Norvane 无法锁定其数据文件夹。请退出其他 Norvane 副本后重新启动。',
    ],
    RESIDENT_LOCK_INVALID: [
      'The lock file in Norvane’s data folder is not as expected. Quit Norvane and check the folder.',
      'Norvane 数据文件夹中的锁文件异常，请退出 Norvane 并检查该文件夹。',
    ],
    DESKTOP_ALREADY_RUNNING: [
      'Another copy of Norvane is already running. Use that window.',
      '另一个 Norvane 副本已在运行，请使用那个窗口。',
    ],
    RESIDENT_RECEIPT_UNAVAILABLE: [
      'The record of the running local service could not be read. Quit and start Norvane again.',
      '无法读取正在运行的本地服务的记录，请退出并重新启动 Norvane。',
    ],
    RESIDENT_ENDPOINT_UNAVAILABLE: [
      'The local service’s connection point could not be checked. Quit and start Norvane again.',
      '无法检查本地服务的连接点，请退出并重新启动 Norvane。',
    ],
    RESIDENT_ENDPOINT_INVALID: [
      'The local service’s connection point is not as expected. Quit and start Norvane again.',
      '本地服务的连接点异常，请退出并重新启动 Norvane。',
    ],
    DAEMON_BINARY_UNAVAILABLE: [
      'The local service’s program is missing from this copy of Norvane. Install Norvane again.',
      '此 Norvane 副本中缺少本地服务的程序，请重新安装 Norvane。',
    ],
    PROTECTED_CHANNEL_UNAVAILABLE: [
      'Norvane could not open its private channel to the local service. Quit and start Norvane again.',
      'Norvane 无法打开与本地服务之间的私有通道，请退出并重新启动 Norvane。',
    ],
    PROTECTED_CHANNEL_TIMEOUT: [
      'The local service did not report in time. Quit and start Norvane again.',
      '本地服务未及时回报，请退出并重新启动 Norvane。',
    ],
    PROTECTED_CHANNEL_CLOSED: [
      'The local service stopped before it was ready. Start Norvane again; if it keeps happening, send the diagnostic log to support.',
      '本地服务在就绪前已停止。请重新启动 Norvane；如果一直如此，请将诊断日志发送给支持人员。',
    ],
    PROTECTED_CHANNEL_OVERSIZED: [
      'The local service sent more than Norvane accepts on its private channel. Quit and start Norvane again.',
      '本地服务通过私有通道发送的内容超出了 Norvane 接受的大小，请退出并重新启动 Norvane。',
    ],
    GATEWAY_START_FAILED: [
      'The gateway’s address could not be reserved. Another program may use its port; close it or choose another address in Settings.',
      '无法保留网关地址，可能有其他程序占用了端口。请关闭该程序，或在“设置”中选择其他地址。',
    ],
    DAEMON_START_FAILED: [
      'The local service could not be started. Start Norvane again; if it keeps happening, send the diagnostic log to support.',
      '无法启动本地服务。请重新启动 Norvane；如果一直如此，请将诊断日志发送给支持人员。',
    ],
    DAEMON_START_CANCELLED: ['The start of the local service was cancelled.', '本地服务的启动已取消。'],
    DAEMON_READY_UNAVAILABLE: [
      'The local service started but could not report that it is ready. Quit and start Norvane again.',
      '本地服务已启动，但无法报告就绪，请退出并重新启动 Norvane。',
    ],
    DAEMON_READY_INVALID: [
      'The local service reported that it is ready in a form Norvane cannot read. Install Norvane again.',
      '本地服务报告就绪的格式无法被 Norvane 读取，请重新安装 Norvane。',
    ],
    DAEMON_READY_MISMATCH: [
      'The local service that reported ready is not the one Norvane started. Quit and start Norvane again.',
      '报告就绪的本地服务并非 Norvane 启动的那个，请退出并重新启动 Norvane。',
    ],
    DAEMON_RELEASE_INVALID: [
      'The local service does not belong to this version of Norvane. Install Norvane again.',
      '本地服务与此版本的 Norvane 不匹配，请重新安装 Norvane。',
    ],
    DAEMON_CODEX_HOME_CONFLICT: [
      'Another program uses the Codex home folder the local service needs. Close it and start Norvane again.',
      '另一个程序正在使用本地服务所需的 Codex 主文件夹，请关闭它后重新启动 Norvane。',
    ],
    DAEMON_CONTROL_UNAVAILABLE: [
      'The local service could not open its control connection. Quit and start Norvane again.',
      '本地服务无法打开其控制连接，请退出并重新启动 Norvane。',
    ],
    DAEMON_DEPENDENCY_UNAVAILABLE: [
      'Something the local service needs is missing on this computer. Install Norvane again.',
      '此计算机缺少本地服务所需的组件，请重新安装 Norvane。',
    ],
    DAEMON_GATEWAY_UNAVAILABLE: [
      'The local service could not open the gateway. Another program may use its port; close it or choose another address in Settings.',
      '本地服务无法打开网关，可能有其他程序占用了端口。请关闭该程序，或在“设置”中选择其他地址。',
    ],
    DAEMON_STORAGE_ACCESS_DENIED: [
      'The local service was denied access to its stored data. Check the permissions of Norvane’s data folder.',
      '本地服务访问其已存数据被拒绝，请检查 Norvane 数据文件夹的权限。',
    ],
    DAEMON_STORAGE_KEY_UNAVAILABLE: [
      'The key of the stored data is not available. Unlock your keyring and start Norvane again.',
      '已存数据的密钥不可用，请解锁你的密钥环后重新启动 Norvane。',
    ],
    DAEMON_STORAGE_LOCKED: [
      'The stored data is in use by another process. Close anything else that uses Norvane’s data, then start Norvane again.',
      '已存数据正被其他进程使用。请关闭其他正在使用 Norvane 数据的程序，然后重新启动 Norvane。',
    ],
    DAEMON_STORAGE_UNREADABLE: [
      'The stored data could not be read. Keep the data folder as it is and send the diagnostic log to support.',
      '无法读取已存数据。请保持数据文件夹原样，并将诊断日志发送给支持人员。',
    ],
    DAEMON_UPGRADE_SOURCE_UNSUPPORTED: [
      'The stored data is from a version this copy of Norvane cannot upgrade. Install a newer Norvane.',
      '已存数据来自此 Norvane 无法升级的版本，请安装更新的 Norvane。',
    ],
    DAEMON_UPGRADE_STORAGE_FAILED: [
      'Upgrading the stored data failed. Follow the recovery advice shown with it.',
      '已存数据升级失败，请按照随附的恢复建议操作。',
    ],
    STARTUP_RECOVERY_NOT_REQUIRED: [
      'There is nothing to recover: the service did not fail to start.',
      '没有需要恢复的内容：服务并未启动失败。',
    ],
    STARTUP_RECOVERY_OPEN_FAILED: [
      'The recovery folder could not be opened. Open it in your file manager; its place is shown above.',
      '无法打开恢复文件夹，请在文件管理器中打开它，其位置显示在上方。',
    ],
    STORAGE_RECOVERY_INVALID: [
      'The recovery record is not valid. Keep the data folder as it is and send the diagnostic log to support.',
      '恢复记录无效。请保持数据文件夹原样，并将诊断日志发送给支持人员。',
    ],
    STORAGE_RECOVERY_STALE: [
      'The stored data changed since the recovery was planned. Start Norvane again.',
      '规划恢复后已存数据发生了变化，请重新启动 Norvane。',
    ],
    AUTHORITY_RECOVERY_NOT_NEEDED: [
      'The connection to the local service is fine; there is nothing to recover.',
      '与本地服务的连接正常，没有需要恢复的内容。',
    ],
    AUTHORITY_RECOVERY_NOT_OWNED: [
      'The local service belongs to another copy of Norvane. Quit and start Norvane again.',
      '本地服务属于另一个 Norvane 副本，请退出并重新启动 Norvane。',
    ],
    AUTHORITY_RECOVERY_PENDING: [
      'A recovery of the connection is already under way. Wait for it to finish.',
      '连接恢复已在进行中，请等待其完成。',
    ],
    AUTHORITY_RECOVERY_UNAVAILABLE: [
      'The connection to the local service cannot be recovered from here. Quit and start Norvane again.',
      '无法在此恢复与本地服务的连接，请退出并重新启动 Norvane。',
    ],
  },
  // The window, external links and quitting.
  window: {
    WINDOW_ACTION_FAILED: ['The window could not do this.', '窗口无法执行此操作。'],
    EXTERNAL_URL_INVALID: ['This link is not a valid web address.', '此链接不是有效的网址。'],
    EXTERNAL_URL_SCHEME_DENIED: [
      'Norvane opens only web links (https); this one is not.',
      'Norvane 只打开网页链接（https），此链接不是。',
    ],
    EXTERNAL_URL_OPEN_FAILED: [
      'The link could not be opened in your browser. Copy it and open it by hand.',
      '无法在浏览器中打开此链接，请复制后手动打开。',
    ],
  },
  // Agent plans, their editor, prices and the observation store.
  plans: {
    INVALID_LANGUAGE: [
      'The page asked for a language Norvane does not offer. Choose English or 简体中文 in Settings.',
      '页面请求了 Norvane 不提供的语言，请在“设置”中选择 English 或简体中文。',
    ],
    NAME_UNCHANGED: ['The plan already has this name.', '方案已是这个名称。'],
    PLAN_UNCHANGED: ['Nothing was changed in the plan.', '方案没有任何更改。'],
    PLAN_NOT_FOUND: [
      'This plan no longer exists. Refresh to see the current plans.',
      '此方案已不存在，请刷新以查看当前方案。',
    ],
    PREVIOUS_NAME_UNAVAILABLE: ['There is no earlier name to restore.', '没有可恢复的先前名称。'],
    DRAFT_INVALID: [
      'The draft cannot be kept as it is: check the texts and the lists.',
      '草稿无法按当前内容保存：请检查文字和列表。',
    ],
    DRAFT_ID_INVALID: [
      'The draft’s identifier is not valid. Open the editor again.',
      '草稿标识无效，请重新打开编辑器。',
    ],
    DRAFT_REVISION_STALE: [
      'The draft changed since the editor was opened. Open it again.',
      '打开编辑器后草稿已变化，请重新打开。',
    ],
    EDITOR_INVALID: [
      'The plan is not complete: check the name and the models of its mode.',
      '方案不完整：请检查名称及当前方式的模型。',
    ],
    PLAN_INVALID: ['The plan cannot be published as it is.', '方案无法按当前内容发布。'],
    PLAN_HEAD_STALE: [
      'The plan changed since the editor was opened. Open it again.',
      '打开编辑器后方案已变化，请重新打开。',
    ],
    PREVIEW_INVALID: [
      'The local service previewed another change than the one asked for. Nothing was applied.',
      '本地服务预览的更改与所请求的不同，未应用任何更改。',
    ],
    RENAME_WOULD_CHANGE_ROUTE: [
      'This name would change the model name agents use. Edit the plan to change it.',
      '这个名称会改变 Agent 使用的模型名称，请在编辑方案中更改。',
    ],
    OPERATION_IN_PROGRESS: [
      'Another change is still running. Wait until it has finished.',
      '另一项更改仍在进行，请等待其完成。',
    ],
    LATEST_EDIT_NOT_APPLIED: ['Your latest edit was not applied.', '你最近的编辑未被应用。'],
    INVALID_PRICE_DECIMAL: [
      'Enter each price as a number with at most six decimals.',
      '每个价格请输入最多六位小数的数字。',
    ],
    SESSION_INVALID: [
      'This session cannot be deleted: its identifier is not valid.',
      '无法删除此会话：其标识无效。',
    ],
    DELETION_PREVIEW_UNAVAILABLE: [
      'The deletion could not be prepared. Refresh and try again.',
      '无法准备删除，请刷新后重试。',
    ],
    DELETION_NOT_CONFIRMED_REFRESH_REQUIRED: [
      'The session changed before the deletion was confirmed. Refresh and try again.',
      '确认删除前会话已发生变化，请刷新后重试。',
    ],
    OBSERVATION_REQUEST_INVALID: [
      'The page asked for the recorded sessions in a form the service does not take.',
      '页面请求已记录会话的形式不被服务接受。',
    ],
  },
  // Decision services and the classifier.
  'decision services': {
    DECISION_SERVICE_INVALID: [
      'The decision service is not valid. Check its name, endpoint, model and timeout.',
      '决策服务无效，请检查其名称、端点、模型和超时。',
    ],
    DECISION_AUTH_HEADER_REQUIRED: [
      'This service has no authentication header that could carry a key.',
      '此服务没有可携带密钥的认证请求头。',
    ],
    DECISION_CREDENTIAL_INVALID: [
      'The key cannot be used: it is empty or contains a line break.',
      '此密钥无法使用：它为空或包含换行。',
    ],
    CLASSIFIER_SECRET_INVALID: ['The header secret cannot be saved.', '无法保存请求头密钥。'],
    CLASSIFIER_TEST_INVALID: ['The classifier cannot be tested as it is set up.', '按当前设置无法测试分类器。'],
    CLASSIFIER_OPENAPI_SAVE_UNAVAILABLE: [
      'The decision API description cannot be saved right now.',
      '目前无法保存决策接口说明。',
    ],
    CLASSIFIER_OPENAPI_SAVE_LINK_REFUSED: [
      'Nothing was saved: the chosen file is a link that another user could have placed there. Choose a file in a folder of your own.',
      '未保存任何内容：所选文件是一个可能由其他用户放置的链接。请选择你自己文件夹中的文件。',
    ],
    CLASSIFIER_OPENAPI_SAVE_FILE_REFUSED: [
      'Nothing was saved: the chosen file belongs to another user, in a folder where they can change it at will. Choose a file of your own, or a folder of your own.',
      '未保存任何内容：所选文件属于其他用户，且位于他们可以随意更改它的文件夹中。请选择你自己的文件，或你自己的文件夹。',
    ],
  },
  // What a decision service test reports as its failure.
  'decision service test': {
    DECISION_INVALID_CONFIGURATION: [
      'The service is not set up completely. Check its endpoint, model and timeout.',
      '服务设置不完整，请检查其端点、模型和超时。',
    ],
    DECISION_SOURCE_NOT_FOUND: [
      'The model source the service uses no longer exists. Choose another source.',
      '服务使用的模型来源已不存在，请选择其他来源。',
    ],
    DECISION_SOURCE_LINEAGE_MISMATCH: [
      'The model source was replaced since the service was set up. Choose the source again.',
      '设置服务后模型来源已被替换，请重新选择来源。',
    ],
    DECISION_SOURCE_DISABLED: [
      'The model source the service uses is turned off. Turn it on under Models.',
      '服务使用的模型来源已关闭，请在“模型”中开启。',
    ],
    DECISION_SOURCE_UNAVAILABLE: [
      'The model source the service uses is not available right now.',
      '服务使用的模型来源目前不可用。',
    ],
    DECISION_NO_USABLE_CREDENTIALS: [
      'The service has no key it can use. Add a key, or turn one on, under Models.',
      '服务没有可用的密钥，请在“模型”中添加或开启一个密钥。',
    ],
    DECISION_REVISION_CONFLICT: [
      'The service changed while it was tested. Test it again.',
      '测试期间服务已更改，请重新测试。',
    ],
    DECISION_IN_USE: ['The service is busy with another request. Test it again in a moment.', '服务正忙于另一个请求，请稍后重新测试。'],
    DECISION_TIMEOUT: [
      'The service did not answer within its timeout. Raise the timeout or check the service.',
      '服务未在超时时间内响应，请提高超时时间或检查服务。',
    ],
    DECISION_AUTHENTICATION_REJECTED: [
      'The service refused the key. Check the key and its header.',
      '服务拒绝了该密钥，请检查密钥及其请求头。',
    ],
    DECISION_RATE_LIMITED: [
      'The service is limiting requests right now. Test it again later.',
      '服务目前正在限制请求，请稍后重新测试。',
    ],
    DECISION_INPUT_REJECTED: ['The service refused the test request.', '服务拒绝了测试请求。'],
    DECISION_MALFORMED_OUTPUT: [
      'The service answered, but not in the form a decision needs. Check its model and instructions.',
      '服务已响应，但格式不符合决策所需，请检查其模型和指令。',
    ],
    DECISION_TRANSPORT_UNAVAILABLE: [
      'The service could not be reached. Check its address and your network.',
      '无法连接到服务，请检查其地址和你的网络。',
    ],
  },
  // Model connections, keys and compute saves, with the native network settings.
  'model connections': {
    CREDENTIAL_INPUT_INVALID: [
      'The key was not accepted. Check it and enter it again.',
      '密钥未被接受，请检查后重新输入。',
    ],
    MODEL_SAVE_CANCELLED: ['The save was cancelled; nothing was changed.', '保存已取消，没有任何更改。'],
  },
  // Subscription checks and sign-in.
  subscriptions: {
    SUBSCRIPTION_CHECK_ACTIVE: [
      'Another subscription check is still verified and not released. Release it or end it first.',
      '另一个订阅检查已验证但尚未释放，请先释放或结束它。',
    ],
    SUBSCRIPTION_CHECK_CLOSED: ['The subscription check was ended. Start it again.', '订阅检查已结束，请重新开始。'],
    SUBSCRIPTION_LOGIN_STALE: { shared: 'interrupted' },
    SUBSCRIPTION_LOGIN_UNAVAILABLE: [
      'The sign-in could not be handled by the local service. Try again.',
      '本地服务无法处理此次登录，请重试。',
    ],
  },
  // What a connection check found wrong.
  'connection check': {
    DIRECTORY_PARTIAL: [
      'Only part of the service’s model list could be read. Check again to read the rest.',
      '只读取到服务模型列表的一部分，请重新检查以读取其余部分。',
    ],
    PROTOCOL_INCONCLUSIVE: [
      'Norvane could not tell which API dialect the service speaks. Check the address, including its path, and check again.',
      'Norvane 无法判断服务使用哪种接口方言。请检查地址（包括路径）后重新检查。',
    ],
    TOOL_CALL_NOT_VERIFIED: ['Tool calls could not be verified.', '无法验证工具调用。'],
    TRANSPORT_FAILED: [
      'The service could not be reached. Check its address, your network and the proxy setting.',
      '无法连接到服务，请检查其地址、你的网络和代理设置。',
    ],
  },
  // Agents, their settings and the Codex desktop launch.
  agents: {
    AGENT_INPUT_INVALID: ['The agent request was not valid.', 'Agent 请求无效。'],
    AGENT_TOKEN_INVALID: [
      'The agent token is not valid, or cannot be used with this change.',
      'Agent 令牌无效，或不能用于此更改。',
    ],
    AGENT_STATUS_UNAVAILABLE: ['The agent’s settings could not be read.', '无法读取此 Agent 的设置。'],
    AGENT_PREVIEW_INVALID: [
      'The local service previewed another change than the one asked for. Nothing was applied.',
      '本地服务预览的更改与所请求的不同，未应用任何更改。',
    ],
    AGENT_STATUS_UNVERIFIED: ['The agent’s set-up changed meanwhile. Try again.', 'Agent 的设置在此期间已变化，请重试。'],
    AGENT_PROFILE_PATH_INVALID: [
      'The agent’s profile folder is not a valid path. Check the folder you chose.',
      'Agent 的配置文件夹路径无效，请检查所选的文件夹。',
    ],
    AGENT_PROFILE_NOT_FOUND: [
      'No agent profile was found in the folder you chose.',
      '在所选文件夹中没有找到 Agent 配置。',
    ],
    AGENT_PROFILE_CONFIG_MISSING: [
      'The agent profile has no configuration file. Run the agent once to create it, then refresh.',
      'Agent 配置缺少配置文件。请先运行一次该 Agent 以创建它，然后刷新。',
    ],
    AGENT_PROFILE_UNREADABLE: [
      'The agent profile could not be read. Check its permissions.',
      '无法读取 Agent 配置，请检查其权限。',
    ],
    CODEX_DESKTOP_NOT_INSTALLED: [
      'The Codex desktop app is not installed. Install it, then try again.',
      '未安装 Codex 桌面应用，请先安装后重试。',
    ],
    CODEX_DESKTOP_PREPARE_FAILED: [
      'Norvane could not prepare the Codex instance’s folders (its own Codex home and user data, with the shared skills). Check that your home folder has free space and that ~/.codex can be read, then try again.',
      'Norvane 无法准备 Codex 实例的文件夹（其专用的 Codex 主文件夹和用户数据，以及共享技能）。请检查主文件夹是否有可用空间、~/.codex 是否可读，然后重试。',
    ],
    CODEX_DESKTOP_LAUNCH_FAILED: [
      'The Codex desktop app could not be started. Start it once by itself to check that it works, then try again.',
      '无法启动 Codex 桌面应用。请先单独启动一次以确认其可用，然后重试。',
    ],
  },
  // The programs delegated tasks run with.
  workers: {
    WORKER_DEPENDENCIES_MISSING: ['A chosen file does not exist.', '所选文件不存在。'],
    WORKER_DEPENDENCIES_INVALID: ['A chosen file is not a program that can be run.', '所选文件不是可运行的程序。'],
    WORKER_DEPENDENCIES_UNAVAILABLE: ['A chosen file cannot be examined.', '无法检查所选文件。'],
  },
  // The gateway listener and the subscription proxy.
  'gateway listener': {
    GATEWAY_LISTENER_ADDRESS_UNAVAILABLE: [
      'This address cannot be used: another program may already listen on it. Choose another port.',
      '无法使用此地址：可能已有其他程序在监听。请选择其他端口。',
    ],
    GATEWAY_LISTENER_CONFIG_INVALID: [
      'The stored listener setting is not valid. Reset the listener.',
      '已保存的监听设置无效，请重置监听。',
    ],
    GATEWAY_LISTENER_CONFIG_UNREADABLE: [
      'Norvane may not read its stored listener setting. Give your user read and write access to the file gateway-listener.json in Norvane’s data folder again.',
      'Norvane 无权读取已保存的监听设置。请重新给予你的用户对 Norvane 数据文件夹中 gateway-listener.json 文件的读写权限。',
    ],
    GATEWAY_LISTENER_CONFIG_UNAVAILABLE: [
      'The listener setting could not be read or saved. Check that Norvane’s data folder is writable.',
      '无法读取或保存监听设置，请检查 Norvane 的数据文件夹是否可写。',
    ],
    GATEWAY_LISTENER_CONFIG_MISSING: [
      'The stored listener setting is missing. Reset the listener.',
      '已保存的监听设置缺失，请重置监听。',
    ],
    GATEWAY_LISTENER_APPLIED_MISSING: [
      'Norvane has no record of the listener the service uses. Reset the listener.',
      'Norvane 没有服务所用监听的记录，请重置监听。',
    ],
    GATEWAY_LISTENER_APPLIED_MISMATCH: [
      'The service listens on another address than the one stored. Reset the listener.',
      '服务监听的地址与已保存的不同，请重置监听。',
    ],
    GATEWAY_LISTENER_CHANGE_NOT_AUTHORIZED: [
      'This listener change was not confirmed. Apply it again and confirm it.',
      '此监听更改未经确认，请重新应用并确认。',
    ],
    REMOTE_LISTENER_CONFIRMATION_REQUIRED: [
      'Confirm that other computers may connect.',
      '请确认允许其他计算机连接。',
    ],
    SUBSCRIPTION_PROXY_INVALID_OR_UNAVAILABLE: [
      'The subscription proxy setting could not be read or saved.',
      '无法读取或保存订阅代理设置。',
    ],
  },
  // The norvane command-line link.
  'command-line link': {
    CLI_ENTRY_HOME_INVALID: ['Your home folder could not be found.', '找不到你的主文件夹。'],
    CLI_ENTRY_APP_UNAVAILABLE: [
      'The command-line program of this copy could not be found.',
      '找不到此副本的命令行程序。',
    ],
    CLI_ENTRY_UNAVAILABLE: ['The link’s place could not be examined.', '无法检查链接所在位置。'],
    CLI_ENTRY_APP_NOT_INSTALLED: [
      'Install Norvane first: the link points into an installed copy.',
      '请先安装 Norvane：链接指向已安装的副本。',
    ],
    CLI_ENTRY_CONFLICT: [
      'Something else is at the link’s place; Norvane does not replace it.',
      '链接所在位置已有其他内容，Norvane 不会替换它。',
    ],
    CLI_ENTRY_DIRECTORY_UNSAFE: [
      'The folder ~/.local/bin is not safe to write into.',
      '文件夹 ~/.local/bin 不安全，无法写入。',
    ],
    CLI_ENTRY_DIRECTORY_UNAVAILABLE: [
      'The folder ~/.local/bin could not be created.',
      '无法创建文件夹 ~/.local/bin。',
    ],
    CLI_ENTRY_INSTALL_FAILED: ['The link could not be created.', '无法创建链接。'],
    CLI_ENTRY_REMOVE_FAILED: ['The link could not be removed.', '无法移除链接。'],
  },
  // Checking for, downloading, verifying and installing an update, with the update helper's codes.
  update: {
    UPGRADE_STATE_UNAVAILABLE: [
      'The update state is no longer usable. Quit and start Norvane again.',
      '更新状态已不可用，请退出并重新启动 Norvane。',
    ],
    UPGRADE_BUSY: ['An update step is already running.', '已有更新步骤正在进行。'],
    UPGRADE_CANCELLED: ['The update was cancelled.', '更新已取消。'],
    UPGRADE_CANCEL_UNAVAILABLE: ['This update step cannot be cancelled.', '此更新步骤无法取消。'],
    UPGRADE_NOT_AVAILABLE: ['No update is known. Check for updates first.', '尚无已知更新，请先检查更新。'],
    UPGRADE_DOWNLOAD_NOT_READY: [
      'The update cannot be downloaded now. Check for updates again.',
      '现在无法下载更新，请重新检查更新。',
    ],
    UPGRADE_INSTALL_NOT_READY: [
      'The update is not ready to install. Download it first.',
      '更新尚未就绪，请先下载。',
    ],
    UPGRADE_NETWORK_UNAVAILABLE: [
      'The update server could not be reached. Check your network connection and try again.',
      '无法连接更新服务器，请检查网络连接后重试。',
    ],
    UPGRADE_CATALOG_UNAVAILABLE: [
      'The list of releases could not be fetched. Try again later.',
      '无法获取版本列表，请稍后重试。',
    ],
    UPGRADE_CATALOG_INVALID: ['The list of releases is not valid. Try again later.', '版本列表无效，请稍后重试。'],
    UPGRADE_VERSION_INVALID: [
      'The installed version could not be compared with the releases.',
      '无法将已安装版本与发布版本比较。',
    ],
    UPGRADE_ARTIFACT_AMBIGUOUS: [
      'The release offers more than one package for this computer, so Norvane does not choose one.',
      '该版本为此计算机提供了多个安装包，Norvane 不会从中选择。',
    ],
    UPGRADE_ARTIFACT_INVALID: [
      'The release’s package is not valid for this computer.',
      '该版本的安装包不适用于此计算机。',
    ],
    UPGRADE_INSTALLED_APP_REQUIRED: [
      'Updates need Norvane to run from an installed application. Install Norvane, then start the installed copy.',
      '更新需要从已安装的应用运行 Norvane。请安装 Norvane，然后启动已安装的副本。',
    ],
    UPGRADE_APP_PATH_INVALID: [
      'The installed application is not where an update can replace it.',
      '已安装应用所在位置无法被更新替换。',
    ],
    UPGRADE_APP_FOLDER_READ_ONLY: [
      'This copy was installed for all users; update it the way it was installed.',
      '此副本是为所有用户安装的，请用安装它的方式更新。',
    ],
    UPGRADE_APP_FOLDER_UNSAFE: [
      'The folder that holds Norvane can be changed by other users, so Norvane does not update itself there. Make the folder yours alone, then try again.',
      '存放 Norvane 的文件夹可被其他用户修改，因此 Norvane 不会在此自行更新。请将该文件夹设为仅你可写，然后重试。',
    ],
    UPGRADE_STAGED_APP_UNSAFE: [
      'The prepared update could be changed by other users, so it was not installed. Download it again.',
      '准备好的更新可被其他用户修改，因此未安装。请重新下载。',
    ],
    UPGRADE_DOWNLOAD_FAILED: ['The download failed. Try again.', '下载失败，请重试。'],
    UPGRADE_DOWNLOAD_SIZE_MISMATCH: [
      'The downloaded package has the wrong size. Download it again.',
      '下载的安装包大小不符，请重新下载。',
    ],
    UPGRADE_DOWNLOAD_DIGEST_MISMATCH: [
      'The downloaded package does not match its checksum. Download it again.',
      '下载的安装包与校验值不符，请重新下载。',
    ],
    UPGRADE_DOWNLOAD_WRITE_FAILED: [
      'The downloaded package could not be saved. Check the free disk space.',
      '无法保存下载的安装包，请检查可用磁盘空间。',
    ],
    UPGRADE_VERIFY_FAILED: [
      'The downloaded package could not be verified. Download it again.',
      '无法验证下载的安装包，请重新下载。',
    ],
    UPGRADE_DMG_INVALID: [
      'The downloaded package could not be opened. Download it again.',
      '无法打开下载的安装包，请重新下载。',
    ],
    UPGRADE_DMG_DETACH_FAILED: [
      'The downloaded package could not be closed after it was checked. Quit and start Norvane again, then download it again.',
      '检查后无法关闭下载的安装包。请退出并重新启动 Norvane，然后重新下载。',
    ],
    UPGRADE_PACKAGE_IDENTITY_MISMATCH: [
      'The downloaded package is not the Norvane release that was offered, so it was not installed. Check for updates again.',
      '下载的安装包不是所提供的 Norvane 版本，因此未安装。请重新检查更新。',
    ],
    UPGRADE_SIGNATURE_IDENTITY_UNCONFIGURED: [
      'This build of Norvane has no release key, so it cannot check an update’s signature and does not install updates. Install a released build of Norvane to get updates.',
      '此 Norvane 版本没有发布密钥，无法验证更新的签名，因此不会安装更新。请安装正式发布的 Norvane 以获取更新。',
    ],
    UPGRADE_PACKAGE_CHANGED: [
      'The installed or the downloaded application changed since the download. Download it again.',
      '下载后已安装或已下载的应用发生了变化，请重新下载。',
    ],
    PACKAGE_READ_FAILED: [
      'The update package could not be read. Download it again.',
      '无法读取更新安装包，请重新下载。',
    ],
    PACKAGE_PATH_INVALID: [
      'The update package holds a file in a place it may not be. Norvane does not install it.',
      '更新安装包中有文件位于不允许的位置，Norvane 不会安装它。',
    ],
    PACKAGE_SYMLINK_DENIED: [
      'The update package holds a link Norvane does not accept. Norvane does not install it.',
      '更新安装包中含有 Norvane 不接受的链接，Norvane 不会安装它。',
    ],
    PACKAGE_FILE_INVALID: [
      'A file in the update package is not valid. Download it again.',
      '更新安装包中的某个文件无效，请重新下载。',
    ],
    PACKAGE_INVENTORY_INVALID: [
      'The update package’s list of files is not valid. Download it again.',
      '更新安装包的文件清单无效，请重新下载。',
    ],
    PACKAGE_INVENTORY_MISMATCH: [
      'The update package’s files do not match its list of files. Download it again.',
      '更新安装包中的文件与其文件清单不符，请重新下载。',
    ],
    PACKAGE_COMPONENT_INVALID: [
      'A part of the update package is not valid. Download it again.',
      '更新安装包的某个组成部分无效，请重新下载。',
    ],
    PACKAGE_COMPONENT_MISMATCH: [
      'The parts of the update package do not belong together. Download it again.',
      '更新安装包的各组成部分不匹配，请重新下载。',
    ],
    PACKAGE_PLATFORM_INVALID: [
      'The update package is not made for this computer.',
      '更新安装包不适用于此计算机。',
    ],
    PACKAGE_VERSION_INVALID: [
      'The update package’s version is not valid.',
      '更新安装包的版本无效。',
    ],
    PACKAGE_REVISION_INVALID: [
      'The update package’s revision is not valid.',
      '更新安装包的修订无效。',
    ],
    PACKAGE_BUNDLE_IDENTITY_MISMATCH: [
      'The update package is not Norvane.',
      '更新安装包不是 Norvane。',
    ],
    PACKAGE_SIGNATURE_IDENTITY_MISMATCH: [
      'The update package is not signed by Norvane’s release key. Norvane does not install it.',
      '更新安装包未使用 Norvane 的发布密钥签名，Norvane 不会安装它。',
    ],
    PACKAGE_VERIFY_FAILED: [
      'The update package’s signature could not be verified. Download it again.',
      '无法验证更新安装包的签名，请重新下载。',
    ],
    UPGRADE_PREFLIGHT_INVALID: [
      'The check of the stored data before the update gave an answer Norvane cannot read. The update was not installed.',
      '更新前对已存数据的检查返回了无法读取的结果，更新未安装。',
    ],
    UPGRADE_PREFLIGHT_REFUSED: [
      'The new version cannot take over the stored data. The update was not installed; send the diagnostic log to support.',
      '新版本无法接管已存数据，更新未安装。请将诊断日志发送给支持人员。',
    ],
    UPGRADE_PREFLIGHT_UNAVAILABLE: [
      'The stored data could not be checked before the update. The update was not installed; try again.',
      '更新前无法检查已存数据，更新未安装，请重试。',
    ],
    UPGRADE_RECOVERY_PACKAGE_MISSING: [
      'The stored data package the update needs is missing. The update was not installed.',
      '更新所需的存储数据包缺失，更新未安装。',
    ],
    UPGRADE_RECOVERY_PACKAGE_INVALID: [
      'The stored data package is damaged. The update was not installed.',
      '存储数据包已损坏，更新未安装。',
    ],
    UPGRADE_INSUFFICIENT_SPACE: [
      'There is not enough free disk space for the update. Free some space and try again.',
      '磁盘可用空间不足，无法更新。请释放一些空间后重试。',
    ],
    UPGRADE_KEY_UNAVAILABLE: [
      'The key of the stored data is not available, so the update cannot take it over. Unlock your keyring and try again.',
      '已存数据的密钥不可用，更新无法接管数据。请解锁你的密钥环后重试。',
    ],
    UPGRADE_WORK_ACTIVE: [
      'Requests or tasks are still running. The update waits until they have finished; try again then.',
      '仍有请求或任务在运行。更新会等待它们完成，请届时重试。',
    ],
    UPGRADE_STOP_PENDING: [
      'The local service is still stopping for the update. Wait a moment; if it does not come back, quit and start Norvane again.',
      '本地服务仍在为更新而停止。请稍候；如果它没有恢复，请退出并重新启动 Norvane。',
    ],
    UPGRADE_STOP_FAILED: [
      'The local service could not be stopped for the update. The update was not installed; try again.',
      '无法为更新停止本地服务，更新未安装，请重试。',
    ],
    UPGRADE_RESIDENT_UNAVAILABLE: [
      'The local service is not running, so the update cannot stop it safely. Quit and start Norvane again, then install.',
      '本地服务未运行，更新无法安全地停止它。请退出并重新启动 Norvane 后再安装。',
    ],
    UPGRADE_RESIDENT_NOT_OWNED: [
      'The local service belongs to another copy of Norvane, so this copy cannot update it. Quit the other copy first.',
      '本地服务属于另一个 Norvane 副本，此副本无法更新它。请先退出另一个副本。',
    ],
    UPGRADE_RESIDENT_NOT_STOPPED: [
      'The local service did not stop for the update. The update was not installed; try again.',
      '本地服务未为更新而停止，更新未安装，请重试。',
    ],
    UPGRADE_RESIDENT_STOP_FAILED: [
      'The local service could not be stopped for the update. The update was not installed; try again.',
      '无法为更新停止本地服务，更新未安装，请重试。',
    ],
    UPGRADE_RESIDENT_STOPPING_RESTART_REQUIRED: [
      'The local service stopped for the update, which then did not go ahead. Quit and start Norvane again to bring it back.',
      '本地服务已为更新而停止，但更新未继续。请退出并重新启动 Norvane 以恢复服务。',
    ],
    UPGRADE_ACK_INVALID: [
      'The local service answered the update in a form Norvane cannot read. The update was not installed.',
      '本地服务对更新的答复无法被 Norvane 读取，更新未安装。',
    ],
    UPGRADE_FRAME_INVALID: [
      'The update helper answered in a form Norvane cannot read. The update was not installed.',
      '更新助手的答复无法被 Norvane 读取，更新未安装。',
    ],
    UPGRADE_INSTALLER_UNAVAILABLE: [
      'The update helper could not be started. Install Norvane again to repair it.',
      '无法启动更新助手，请重新安装 Norvane 以修复。',
    ],
    UPGRADE_INSTALLER_INVALID: [
      'The update helper of this copy is not valid. Install Norvane again to repair it.',
      '此副本的更新助手无效，请重新安装 Norvane 以修复。',
    ],
    UPGRADE_INSTALLER_WRITE_FAILED: [
      'The update helper could not be given its instructions. Try again.',
      '无法向更新助手传递指令，请重试。',
    ],
    UPGRADE_INSTALLER_START_TIMEOUT: [
      'The update helper did not start in time. Try again.',
      '更新助手未及时启动，请重试。',
    ],
    UPGRADE_INSTALLER_WAIT_FAILED: [
      'Norvane lost track of the update helper. Quit and start Norvane again to see which version is installed.',
      'Norvane 已无法跟踪更新助手。请退出并重新启动 Norvane 以查看所安装的版本。',
    ],
    UPGRADE_INSTALLER_EXIT_FAILED: [
      'The update helper ended with an error. The installed version was kept.',
      '更新助手以错误结束，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_TERMINATED: [
      'The update helper was stopped before it finished. The installed version was kept.',
      '更新助手在完成前被终止，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_CANCELLED: [
      'The installation was cancelled. The installed version was kept.',
      '安装已取消，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_COMMIT_FAILED: [
      'Norvane could not tell the update helper to go ahead. The installed version was kept.',
      'Norvane 无法通知更新助手继续，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_COMMIT_REQUIRED: [
      'Norvane ended before it told the update helper to go ahead. The installed version was kept.',
      'Norvane 在通知更新助手继续前已结束，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_COMMIT_TIMEOUT: [
      'The update helper waited too long for Norvane to go ahead. The installed version was kept.',
      '更新助手等待 Norvane 继续的时间过长，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_DECISION_INVALID: [
      'The update helper received an instruction it cannot read. The installed version was kept.',
      '更新助手收到了无法读取的指令，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_PARENT_MISMATCH: [
      'The update helper was not started by this copy of Norvane. The installed version was kept.',
      '更新助手并非由此 Norvane 副本启动，已保留当前安装的版本。',
    ],
    UPGRADE_INSTALLER_PARENT_UNKNOWN: [
      'The update helper could not tell which copy of Norvane started it. The installed version was kept.',
      '更新助手无法确定是哪个 Norvane 副本启动了它，已保留当前安装的版本。',
    ],
    UPGRADE_DESKTOP_STOP_PENDING: [
      'Norvane did not quit in time for the update to replace it. Quit Norvane, then start it again.',
      'Norvane 未及时退出，更新无法替换它。请退出 Norvane 后重新启动。',
    ],
    UPGRADE_REPLACE_FAILED: [
      'The installed application could not be replaced. The installed version was kept.',
      '无法替换已安装的应用，已保留当前安装的版本。',
    ],
    UPGRADE_REPLACE_SYNC_FAILED: [
      'The new version could not be written to disk safely. Install the update again.',
      '新版本无法安全写入磁盘，请重新安装更新。',
    ],
    UPGRADE_APP_RESTORE_FAILED: [
      'The update failed and the previous version could not be put back. Install Norvane again.',
      '更新失败，且无法恢复先前的版本，请重新安装 Norvane。',
    ],
    UPGRADE_RESTART_FAILED: [
      'The update was installed, but Norvane could not start again. Start Norvane yourself.',
      '更新已安装，但 Norvane 无法重新启动，请手动启动 Norvane。',
    ],
  },
} as const satisfies Record<string, Record<string, CodeWords>>;

export type FailureCodeGroup = keyof typeof failureCodeTable;

// Each group's codes, in the table's order.
export const failureCodeGroups = Object.fromEntries(
  Object.entries(failureCodeTable).map(([group, codes]) => [group, Object.keys(codes)]),
) as unknown as Record<FailureCodeGroup, readonly string[]>;

const isWords = (words: CodeWords): words is Words => Array.isArray(words);

// The table read by code, one table for each use of it.
export interface CodeWordTables {
  // The words of every code outside the connection's: the page's code table.
  codeWords: Record<string, Words>;
  // The words of the codes that name the log folder, for when the folder is known.
  folderCodeWords: Record<string, Words>;
  // The control connection's failures, told by the client's own failure names.
  connectionCodeWords: Record<string, Words>;
  // The codes whose text is their kind's, shared by every area.
  sharedCodeKinds: Record<string, SharedKind>;
}

let codeWordTablesMade: CodeWordTables | null = null;

// Made in one pass over the table the first time they are asked for. The page fetches this table in a script
// of its own after its first drawing, which rarely shows a failure (see code-words.ts).
export function codeWordTables(): CodeWordTables {
  if (codeWordTablesMade !== null) return codeWordTablesMade;
  const made: CodeWordTables = { codeWords: {}, folderCodeWords: {}, connectionCodeWords: {}, sharedCodeKinds: {} };
  for (const [group, codes] of Object.entries(failureCodeTable) as [FailureCodeGroup, Record<string, CodeWords>][]) {
    for (const [code, words] of Object.entries(codes)) {
      if (group === 'connection') {
        if (isWords(words)) made.connectionCodeWords[code] = words;
      } else if (isWords(words)) {
        made.codeWords[code] = words;
      } else if ('shared' in words) {
        made.sharedCodeKinds[code] = words.shared;
      } else {
        made.codeWords[code] = words.words;
        made.folderCodeWords[code] = words.withFolder;
      }
    }
  }
  codeWordTablesMade = made;
  return made;
}
