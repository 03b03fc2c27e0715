// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, describe, expect, test } from 'vitest';

import { parseJson } from '../../client/json';
import { KnownFacts, ReferenceView, reasoningText } from './model-facts';

afterEach(() => {
  render(null, document.body);
  document.documentElement.lang = 'en';
});

describe('a reasoning control in words', () => {
  test.each<[string, unknown, string | null]>([
    ['levels with a default', { kind: 'discrete', parameter: 'reasoning.effort', profiles: ['low', 'medium', 'high'], default_profile: 'medium' }, 'Levels low, medium, high; default medium'],
    ['levels without a default', { kind: 'discrete', parameter: 'effort', profiles: ['fast', 'deep'] }, 'Levels fast, deep'],
    ['a switch', { kind: 'toggle', parameter: 'thinking' }, 'Can be turned on or off'],
    ['a fixed profile', { kind: 'fixed', profile: 'provider-default' }, 'Fixed at the provider’s default'],
    ['a budget', { kind: 'budget', parameter: 'thinking.budget', minimum_tokens: 1024, maximum_tokens: 32768, step_tokens: 1024 }, 'A budget of 1,024 to 32,768 tokens, in steps of 1,024'],
    ['a kind the page does not know', { kind: 'adaptive' }, null],
    ['no control', null, null],
  ])('%s', (_name, value, expected) => {
    expect(reasoningText(value as never)).toBe(expected);
  });

  test('in Chinese the known levels are words too', () => {
    document.documentElement.lang = 'zh-CN';
    expect(reasoningText({ kind: 'discrete', parameter: 'p', profiles: ['low', 'high'], default_profile: 'high' })).toBe('档位：低、高；默认高');
  });
});

// The reference view of the stand-in's "ShowModel" answer: an unknown capability and an unpublished limit.
const reference = parseJson(
  '{"model_configuration_id":"atlas-7","model_revision":9,"display_name":"Atlas 7","publisher_id":"atlas-labs","data_version":"2026-12-10",' +
    '"tool":{"state":"known_supported","evidence_kind":"publisher_documentation"},"vision":{"state":"known_unsupported","evidence_kind":"none"},' +
    '"streaming":{"state":"unknown","evidence_kind":"none"},"context_tokens":200000,"max_output_tokens":null,"native_reasoning":null,' +
    '"rating_snapshots":[{"version":"2026.12","digest":"sha256:aa","scale_version":"1"}]}',
);

const fact = (name: string) => document.querySelector(`[data-fact="${name}"]`)?.textContent;

test('a model’s reference reads as labelled values, unknowns as a dash with the reason, ids only in the Details', () => {
  render(<ReferenceView model={reference} />, document.body);
  expect(fact('tool')).toBe('Supported from the publisher’s documentation');
  expect(fact('vision')).toBe('Not supported');
  expect(fact('streaming')).toBe('— nothing is known either way');
  expect(fact('context_tokens')).toBe('200,000 tokens');
  expect(fact('max_output_tokens')).toBe('— not published');
  expect(fact('native_reasoning')).toBe('— no reasoning control');
  expect(fact('rating_snapshots')).toBe('version 2026.12');
  const shown = document.querySelector('[data-reference-facts]')?.textContent ?? '';
  for (const raw of ['known_supported', 'null', '{', 'atlas-labs-id', 'sha256']) expect(shown).not.toContain(raw);
  const details = document.querySelector('details[data-details]');
  expect(details?.hasAttribute('open')).toBe(false);
  expect(details?.textContent).toContain('atlas-7');
  expect(details?.textContent).toContain('sha256:aa');
});

test('a directory record shows the members the page knows and keeps the others folded away', () => {
  render(<KnownFacts value={parseJson('{"display_name":"Atlas 7","context_tokens":200000,"tier":"frontier"}')} />, document.body);
  expect(fact('display_name')).toBe('Atlas 7');
  expect(fact('context_tokens')).toBe('200,000 tokens');
  const details = document.querySelector('details[data-details]');
  expect(details?.hasAttribute('open')).toBe(false);
  expect(details?.textContent).toContain('Tier');
  expect(details?.textContent).toContain('frontier');
});

test('a record without a value says so, and one the page knows nothing of opens its Details', () => {
  render(<KnownFacts value={null} />, document.body);
  expect(document.body.textContent).toBe('— the directory holds nothing more for this record');
  render(<KnownFacts value={parseJson('{"rule":"r-1"}')} />, document.body);
  expect(document.querySelector('details[data-details]')?.hasAttribute('open')).toBe(true);
});

test('an address in a record is a link only when it is a web address', () => {
  render(<KnownFacts value={parseJson('{"locator":"javascript:alert(1)","docs":"https://example.invalid/atlas"}')} />, document.body);
  expect([...document.querySelectorAll('a')].map((link) => link.getAttribute('href'))).toEqual(['https://example.invalid/atlas']);
  expect(fact('locator')).toBe('javascript:alert(1)');
});
