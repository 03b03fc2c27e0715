import { describe, expect, test } from 'vitest';

import type { DefaultField } from '../../client/models';
import { type DefaultChoice, preferenceOf } from './defaults';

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
