// The failure codes' texts per language, split from the one table of codes in failure-codes.ts, and the words
// for the state codes the page shows.
import { loadedCodeWords } from '../code-words';
import { type AreaMessages, defineMessages } from './define';

function split<Key extends string>(table: Record<Key, readonly [string, string]>): AreaMessages<Key> {
  const entries = Object.entries(table) as [Key, readonly [string, string]][];
  return {
    en: Object.fromEntries(entries.map(([code, [english]]) => [code, english])) as Record<Key, string>,
    zh: Object.fromEntries(entries.map(([code, [, chinese]]) => [code, chinese])) as Record<Key, string>,
  };
}

export interface CodeTexts {
  // The failure codes' texts, one table per language.
  failureCodeTexts: AreaMessages<string>;
  // The texts of the codes that name the log folder, for when the folder is known.
  logFolderCodeTexts: AreaMessages<string>;
  // The control connection's failures, by the client's own failure names.
  connectionCodeTexts: AreaMessages<string>;
}

let codeTextsMade: CodeTexts | null = null;

const noCodeTexts: CodeTexts = {
  failureCodeTexts: { en: {}, zh: {} },
  logFolderCodeTexts: { en: {}, zh: {} },
  connectionCodeTexts: { en: {}, zh: {} },
};

// Split once, the first time a failure is told once the codes' words came (see `loadCodeWords`); none before.
export function codeTexts(): CodeTexts {
  if (codeTextsMade === null) {
    const tables = loadedCodeWords();
    if (tables === null) return noCodeTexts;
    codeTextsMade = {
      failureCodeTexts: split(tables.codeWords),
      logFolderCodeTexts: split(tables.folderCodeWords),
      connectionCodeTexts: split(tables.connectionCodeWords),
    };
  }
  return codeTextsMade;
}

// State codes the page shows in words. Every key begins with "codes_".
export const codesMessages = defineMessages(
  {
    codes_issue_unknown: 'The check found a problem Norvane has no description for.',
    codes_chip_not_running: 'Service not running',
    codes_chip_not_connected: 'Not connected',
    codes_chip_unavailable: 'Service unavailable',
    codes_chip_stopped: 'Service stopped',
    codes_chip_not_answering: 'Service not answering',
    codes_chip_slow: 'Service slow to answer',

    codes_worker_reason_runtime_unavailable: 'The runtime it needs is not available.',
    codes_worker_reason_installation_not_configured: 'Not set up yet: choose its programs under “Programs”.',
    codes_worker_reason_capability_unverified: 'Not verified yet.',
    codes_worker_reason_artifact_unavailable: 'A file it needs is missing.',
    codes_worker_reason_resume_unavailable: 'Cannot continue an earlier session.',
    codes_worker_reason_restricted_policy_unverified: 'Running with restricted permissions is not verified.',

    codes_install_manual_install: 'no command is known; install it by hand as its maker describes.',
    codes_install_unknown: 'see its maker’s instructions.',
    codes_reason_source_disabled: 'The source is turned off.',
    codes_reason_binding_disabled: 'The model is turned off in its source.',
    codes_reason_credentials_missing: 'No key is saved for it.',
    codes_reason_all_credentials_cooling: 'All its keys are cooling down after errors.',
    codes_reason_binding_not_ready: 'The model is not ready yet.',
    codes_reason_source_not_ready: 'The source is not ready yet.',
    codes_reason_subscription_updating: 'The subscription is being updated.',
    codes_reason_authentication_required: 'Sign in again to use it.',
    codes_reason_model_not_allowed: 'The account may not use this model.',
    codes_reason_runtime_unavailable: 'The program it runs through is not running.',
    codes_reason_facts_unavailable: 'What the model can do is not known yet.',
    codes_reason_credential_unavailable: 'No usable key.',
    codes_reason_cpa_not_running: 'Norvane’s subscription helper is not running.',
    codes_reason_config_drift: 'The agent’s configuration was changed outside Norvane.',
    codes_reason_LOGIN_EXPIRED: 'The sign-in expired. Start it again.',
    codes_reason_USER_CANCELLED: 'The sign-in was cancelled.',
    codes_network_retryable: 'Trying again may help.',
    codes_reason_network_route_unavailable: 'It failed: there is no usable network route to the destination.',
    codes_reason_network_proxy_connect: 'It failed while connecting to the proxy.',
    codes_reason_network_proxy_tls: 'It failed during the secure handshake with the proxy.',
    codes_reason_network_proxy_auth: 'It failed while signing in to the proxy.',
    codes_reason_network_proxy_negotiation: 'It failed while setting up the tunnel through the proxy.',
    codes_reason_network_upstream_connect: 'It failed while connecting to the service.',
    codes_reason_network_upstream_tls: 'It failed during the secure handshake with the service.',
    codes_reason_network_upstream_auth: 'It failed while signing in to the service.',
    codes_reason_network_directory: 'It failed while reading the service’s list of models.',
    codes_reason_network_inference: 'It failed during the request to the model.',
    codes_reason_network_transport_unknown: 'It failed on the network, at a step that is not known.',
    codes_reason_network_: 'It failed on the network.',
  },
  {
    codes_issue_unknown: '检查发现了一个 Norvane 无法说明的问题。',
    codes_chip_not_running: '服务未运行',
    codes_chip_not_connected: '未连接',
    codes_chip_unavailable: '服务不可用',
    codes_chip_stopped: '服务已停止',
    codes_chip_not_answering: '服务无响应',
    codes_chip_slow: '服务响应缓慢',

    codes_worker_reason_runtime_unavailable: '所需的运行环境不可用。',
    codes_worker_reason_installation_not_configured: '尚未设置：请在“程序”中选择其程序。',
    codes_worker_reason_capability_unverified: '尚未验证。',
    codes_worker_reason_artifact_unavailable: '缺少所需的文件。',
    codes_worker_reason_resume_unavailable: '无法继续之前的会话。',
    codes_worker_reason_restricted_policy_unverified: '尚未验证能否在受限权限下运行。',

    codes_install_manual_install: '没有可用的安装命令，请按照其开发者的说明手动安装。',
    codes_install_unknown: '请参阅其开发者的说明。',
    codes_reason_source_disabled: '来源已关闭。',
    codes_reason_binding_disabled: '该模型已在其来源中关闭。',
    codes_reason_credentials_missing: '没有为它保存密钥。',
    codes_reason_all_credentials_cooling: '它的所有密钥都因出错正在冷却。',
    codes_reason_binding_not_ready: '该模型尚未就绪。',
    codes_reason_source_not_ready: '来源尚未就绪。',
    codes_reason_subscription_updating: '订阅正在更新。',
    codes_reason_authentication_required: '请重新登录后使用。',
    codes_reason_model_not_allowed: '该账号不能使用此模型。',
    codes_reason_runtime_unavailable: '它所依赖的程序未运行。',
    codes_reason_facts_unavailable: '尚不清楚该模型的能力。',
    codes_reason_credential_unavailable: '没有可用的密钥。',
    codes_reason_cpa_not_running: 'Norvane 的订阅助手未运行。',
    codes_reason_config_drift: '该 Agent 的配置在 Norvane 之外被更改过。',
    codes_reason_LOGIN_EXPIRED: '登录已过期，请重新开始。',
    codes_reason_USER_CANCELLED: '登录已取消。',
    codes_network_retryable: '重试可能会成功。',
    codes_reason_network_route_unavailable: '失败：没有可到达目标的网络路由。',
    codes_reason_network_proxy_connect: '连接代理时失败。',
    codes_reason_network_proxy_tls: '与代理进行安全握手时失败。',
    codes_reason_network_proxy_auth: '向代理登录时失败。',
    codes_reason_network_proxy_negotiation: '通过代理建立隧道时失败。',
    codes_reason_network_upstream_connect: '连接服务时失败。',
    codes_reason_network_upstream_tls: '与服务进行安全握手时失败。',
    codes_reason_network_upstream_auth: '向服务登录时失败。',
    codes_reason_network_directory: '读取服务的模型列表时失败。',
    codes_reason_network_inference: '向模型发送请求时失败。',
    codes_reason_network_transport_unknown: '在网络中某个未知的步骤失败。',
    codes_reason_network_: '在网络中失败。',
  },
);

// Every failure code's text in one language.
export function codeTable(language: 'en' | 'zh'): Record<string, string> {
  return codeTexts().failureCodeTexts[language];
}

// The texts, in one language, of the codes that name the log folder ("{folder}") when it is known.
export function logFolderCodeTable(language: 'en' | 'zh'): Record<string, string> {
  return codeTexts().logFolderCodeTexts[language];
}

// The texts, in one language, of the control connection's failures.
export function connectionCodeTable(language: 'en' | 'zh'): Record<string, string> {
  return codeTexts().connectionCodeTexts[language];
}
