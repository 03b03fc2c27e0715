// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, describe, expect, test } from 'vitest';

import { CapabilityPreview, type PreviewAgent } from './capability-preview';

const names = (bindingId: unknown) => ({ breeze: 'Breeze 2', atlas: 'Atlas 7' })[String(bindingId)] ?? 'another model';

const codexAvailable = {
  state: 'available',
  context_window: 200000,
  input_modalities: ['text'],
  reasoning: 'follow_request',
  limitations: [
    { kind: 'image_input', binding_ids: ['breeze'] },
    { kind: 'context_window', binding_ids: ['atlas', 'breeze'] },
  ],
  fixed_limits: ['parallel_tool_calls_disabled'],
};

afterEach(() => {
  document.documentElement.lang = 'en';
});

describe('an agent preview in words', () => {
  test.each<[string, 'en' | 'zh', PreviewAgent, unknown, string[]]>([
    ['Codex, available', 'en', 'codex', codexAvailable, [
      'Status: Available',
      'Context window: 200,000 tokens',
      'Input: Text only',
      "Reasoning level: Follows Codex's request; a default level where the requested one is not supported",
      'Limit: Images are not taken in full by Breeze 2, so Codex is offered text input only',
      'Limit: The context window all models share is narrowed to 128,000 tokens by Atlas 7 and Breeze 2',
      'Limit: Parallel tool calls are turned off for Codex',
    ]],
    ['Codex, available, in Chinese', 'zh', 'codex', codexAvailable, [
      '状态: 可用',
      '上下文窗口: 200,000 个词元',
      '输入: 仅文本',
      '推理级别: 跟随 Codex 的请求；不支持所请求的级别时使用默认级别',
      '限制: Breeze 2 不完整支持图片输入，因此只向 Codex 提供文本输入',
      '限制: Atlas 7和Breeze 2 将共同的上下文窗口缩小到 128,000 个词元',
      '限制: Codex 的并行工具调用已关闭',
    ]],
    ['Codex, unavailable for one model and for the route', 'en', 'codex',
      { state: 'unavailable', issues: [{ kind: 'responses_protocol', binding_id: 'breeze' }, { kind: 'some_new_issue' }] }, [
        'Status: Not available',
        'Why: Breeze 2: It does not speak the Responses protocol that Codex uses.',
        'Why: The models of this plan cannot serve this agent yet.',
      ]],
    ['Claude Code, below its minimum', 'en', 'claude', { state: 'unavailable', reason: 'context_window_below_minimum' }, [
      'Status: Not available',
      "Why: The plan's window would leave Claude Code below its minimum of 100K tokens.",
    ]],
    ['Claude Code, another reason', 'zh', 'claude', { state: 'unavailable', reason: 'messages_missing' }, [
      '状态: 不可用',
      '原因: 此方案的模型或窗口无法为 Claude Code 提供服务，它需要 Messages 协议和有效的窗口。',
    ]],
    ['DeepSeek Harness, available', 'en', 'dsh', { state: 'available', protocol: 'responses', context_window: 128000, max_output_tokens: 8192 }, [
      'Status: Available',
      'Protocol: Responses',
      'Context window: 128,000 tokens',
      'Longest output: 8,192 tokens',
    ]],
  ])('%s', (_name, language, agent, preview, lines) => {
    document.documentElement.lang = language;
    const host = document.createElement('div');
    render(<CapabilityPreview agent={agent} preview={preview} names={names} sharedWindow={128000} />, host);
    const shown = [...host.querySelectorAll('dl > div')].map((line) => `${line.querySelector('dt')?.textContent}: ${line.querySelector('dd')?.textContent}`);
    expect(shown).toEqual(lines);
    expect(host.textContent).not.toMatch(/[a-z]+_[a-z_]+/);
  });
});

test("the models a limit names are marked as the user's own names within the page's sentence", () => {
  const host = document.createElement('div');
  render(<CapabilityPreview agent="codex" preview={codexAvailable} names={names} sharedWindow={128000} />, host);
  expect([...host.querySelectorAll('dd [data-supplied]')].map((name) => name.textContent)).toEqual(['Breeze 2', 'Atlas 7 and Breeze 2']);
});
