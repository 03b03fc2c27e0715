// @vitest-environment happy-dom
import { expect, test } from 'vitest';

import { shown } from '../testing/shown';
import { type DesktopSnapshot, ServiceSection } from './service';

const snapshot: DesktopSnapshot = {
  service: { gateway: 'ready', revisions: { target: 0, catalog: 3 } },
  catalog: {
    plans: [
      { agent_plan_id: 'plan-main', model_alias: 'main', desired: { display_name: 'Main' } } as never,
      { agent_plan_id: 'plan-bare' },
    ],
  },
};

function card(language: string) {
  document.documentElement.lang = language;
  return shown(<ServiceSection snapshot={{ view: { status: 'ready', value: snapshot }, busy: false, reload: () => undefined }} />);
}

test.each([
  ['en', '0', 'Main Model name “main”'],
  ['zh-CN', '0', 'Main 模型名称 “main”'],
])('in %s the data revision is said once and a plan alias is a quoted name, not code', (language, revision, plan) => {
  const root = card(language);
  expect(root.querySelector('[data-fact="revisions"]')?.firstChild?.textContent).toBe(revision);
  const plans = [...root.querySelectorAll('#plans li')].map((item) => item.textContent?.replace(/\s+/g, ' ').trim());
  expect(plans[0]).toBe(plan);
  expect(root.querySelector('#plans code')).toBeNull();
  // A plan without an alias shows no empty name.
  expect(root.querySelectorAll('#plans .plan-alias')).toHaveLength(1);
});

test.each([
  ['a plan change names the plan', { operation_kind: 'ApplyAgentPlanChange', plan_id: 'plan-main' }, 'A change to a plan · Main'],
  ['a kind without words of its own is a change', { operation_kind: 'ApplyFutureThing' }, 'A change'],
  ['nothing waiting', null, 'None'],
])('the operation the service works on: %s, its own names only under Details', (_name, pending, words) => {
  document.documentElement.lang = 'en';
  const root = shown(
    <ServiceSection snapshot={{ view: { status: 'ready', value: { ...snapshot, pending } }, busy: false, reload: () => undefined }} />,
  );
  const fact = root.querySelector('[data-fact="pending"]');
  const fold = fact?.querySelector('details');
  const outside = [...(fact?.childNodes ?? [])].map((node) => node.textContent).join('').replace(fold?.textContent ?? '', '');
  expect(outside.replace(/\s+/g, ' ').trim()).toBe(words);
  if (pending !== null) expect(fold?.textContent).toContain(pending.operation_kind);
});
