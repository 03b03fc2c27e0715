import { describe, expect, test } from 'vitest';

import type { DefaultField } from '../../client/models';
import { type DefaultChoice, preferenceOf, reasoningStart } from './defaults';
import type { ReasoningCapability } from './rules';

const withLocator = { saved_value: null, effective_value: true, intent: 'follow_official', origin: 'website_cache', locator: { connector_id: 'c' } } as DefaultField;
const withoutLocator = { saved_value: null, effective_value: true, intent: 'custom', origin: 'custom', locator: null } as unknown as DefaultField;

describe('per-model default preferences', () => {
  test.each<[string, DefaultChoice, DefaultField, unknown]>([
    ['tool', { intent: 'keep' }, withLocator, undefined],
    ['tool', { intent: 'custom', text: 'yes' }, withLocator, { intent: 'custom', value: true }],
    ['vision', { intent: 'custom', text: 'no' }, withLocator, { intent: 'custom', value: false }],
    ['vision', { intent: 'custom', text: '' }, withLocator, null],
    ['context_tokens', { intent: 'custom', text: '200000' }, withLocator, { intent: 'custom', value: 200000 }],
    ['context_tokens', { intent: 'custom', text: '0' }, withLocator, null],
    ['max_output_tokens', { intent: 'custom', text: '1.5' }, withLocator, null],
    ['native_reasoning', { intent: 'custom', text: 'x' }, withLocator, null],
    ['native_reasoning', { intent: 'follow_metadata' }, withLocator, { intent: 'follow_metadata' }],
    ['streaming', { intent: 'preserve_saved' }, withLocator, { intent: 'preserve_saved' }],
    ['tool', { intent: 'follow_official' }, withLocator, { intent: 'follow_official', locator: { connector_id: 'c' } }],
    ['tool', { intent: 'follow_official' }, withoutLocator, null],
  ])('%s with %j', (field, choice, view, expected) => {
    expect(preferenceOf(field, choice, view)).toEqual(expected);
  });
});

describe('a custom reasoning default', () => {
  const effort: ReasoningCapability = { kind: 'discrete', parameter: 'reasoning.effort', profiles: ['low', 'high'], default_profile: 'high' };
  const budget: ReasoningCapability = { kind: 'budget', parameter: 'thinking.budget', minimum_tokens: 1024, maximum_tokens: 8192, step_tokens: 1024 };
  test.each<[string, ReasoningCapability, number | null, unknown]>([
    ['levels as documented', effort, null, { intent: 'custom', value: effort }],
    ['a switch', { kind: 'toggle', parameter: 'thinking' }, null, { intent: 'custom', value: { kind: 'toggle', parameter: 'thinking' } }],
    ['a budget within the output limit', budget, 8192, { intent: 'custom', value: budget }],
    ['a budget above the output limit', budget, 4096, null],
    ['a budget off its steps', { ...budget, maximum_tokens: 8000 }, null, null],
    ['no levels', { ...effort, profiles: [], default_profile: null }, null, null],
    ['a default outside the levels', { ...effort, default_profile: 'medium' }, null, null],
    ['a level named ultra', { ...effort, profiles: ['low', 'Ultra'], default_profile: null }, null, null],
  ])('%s', (_name, reasoning, maxOutput, expected) => {
    expect(preferenceOf('native_reasoning', { intent: 'custom', reasoning }, withLocator, maxOutput)).toEqual(expected);
  });

  test('a reasoning control is no value for another fact', () => {
    expect(preferenceOf('tool', { intent: 'custom', reasoning: effort }, withLocator)).toBeNull();
  });

  test.each<[string, unknown, unknown, ReasoningCapability]>([
    ['the documented control first', effort, budget, effort],
    ['the control in effect without a documented one', undefined, budget, budget],
    ['three effort levels when neither reads', { kind: 'other' }, null, { kind: 'discrete', parameter: 'reasoning_effort', profiles: ['low', 'medium', 'high'], default_profile: 'medium' }],
  ])('starts from %s', (_name, reference, effective, expected) => {
    expect(reasoningStart(reference as never, effective as never)).toEqual(expected);
  });
});
