// What a change does, in words, for the preview shown before it is saved: "Turns on Office gateway",
// "Moves key sk-…77e0 above sk-…a1b2". The form that makes a change knows what the user asked for; the
// daemon's preview only lists the records it touches, so the page says the change from the form's side.
import type { ManagedKey } from '../../client/models';
import { formatList, formatMoney } from '../../format';
import { type TextKey, t } from '../../texts';
import type { SourceEdit } from './changes';
import type { BudgetForm } from './rules';

// A key as the page shows it: its mask where the page has read one (the current generation's, else any),
// else the hint the source gives, else its place in the list.
export function keyShownName(
  masks: readonly { key_id: string; generation?: unknown; masked_key: string }[],
  key: Pick<ManagedKey, 'key_id' | 'ordinal'> & { generation?: unknown; fingerprint_hint?: string },
): string {
  const own = masks.filter((mask) => mask.key_id === key.key_id && mask.masked_key !== '');
  const mask = own.find((entry) => String(entry.generation) === String(key.generation)) ?? own[0];
  if (mask !== undefined) return mask.masked_key;
  if (key.fingerprint_hint) return key.fingerprint_hint;
  return t('models_key_numbered', { number: key.ordinal + 1 });
}

// A saved source's own edit in words; a removal says itself in its question instead.
export function sourceEditWords(name: string, edit: SourceEdit): string[] {
  switch (edit.kind) {
    case 'enable':
      return [t('models_words_source_enable', { name })];
    case 'disable':
      return [t('models_words_source_disable', { name })];
    case 'rename':
      return [t('models_words_source_rename', { name, new_name: edit.name })];
    case 'delete':
    case 'remove_models':
      return [];
  }
}

// A new connection in words: its name and the models it brings.
export function newSourceWords(name: string, models: readonly string[]): string[] {
  if (models.length === 0) return [t('models_words_source_add', { name })];
  return [t('models_words_source_add_models', { name, models: formatList([...models]) })];
}

// A source gaining models in words.
export function addedModelsWords(name: string, models: readonly string[]): string[] {
  return models.length === 0 ? [] : [t('models_words_models_add', { name, models: formatList([...models]) })];
}

// The one key whose move turns `before` into `after`, and where it went: above the key now after it, or
// below the key now before it (a key moved down past one other is said as that other moving up).
function singleMove(before: readonly string[], after: readonly string[]): { key: string; above?: string; below?: string } | null {
  const without = (order: readonly string[], id: string) => order.filter((entry) => entry !== id).join('\n');
  const candidates = after.filter((id) => without(before, id) === without(after, id));
  const up = candidates.find((id) => after.indexOf(id) < before.indexOf(id));
  if (up !== undefined) return { key: up, above: after[after.indexOf(up) + 1] as string };
  const down = candidates.find((id) => after.indexOf(id) > before.indexOf(id));
  if (down !== undefined) return { key: down, below: after[after.indexOf(down) - 1] as string };
  return null;
}

// A key switch and order edit in words: each key turned on or off, then the move (one key's, when one
// move makes the new order; the whole order otherwise). `nameOf` gives a key as the list shows it.
export function keyStateWords(
  keys: readonly Pick<ManagedKey, 'key_id' | 'enabled'>[],
  enabled: Readonly<Record<string, boolean>>,
  order: readonly string[],
  nameOf: (keyId: string) => string,
): string[] {
  const words: string[] = [];
  for (const key of keys) {
    const wanted = enabled[key.key_id];
    if (wanted === undefined || wanted === key.enabled) continue;
    words.push(t(wanted ? 'models_words_key_enable' : 'models_words_key_disable', { key: nameOf(key.key_id) }));
  }
  const before = keys.map((key) => key.key_id);
  if (order.length === before.length && order.every((id, index) => id === before[index])) return words;
  const move = order.length === before.length ? singleMove(before, order) : null;
  if (move?.above !== undefined) words.push(t('models_words_key_move_above', { key: nameOf(move.key), other: nameOf(move.above) }));
  else if (move?.below !== undefined) words.push(t('models_words_key_move_below', { key: nameOf(move.key), other: nameOf(move.below) }));
  else words.push(t('models_words_key_order', { keys: formatList(order.map(nameOf)) }));
  return words;
}

export type BudgetChoice =
  | { intent: 'unlimited' }
  | { intent: 'share'; budgetName: string }
  | { intent: 'configure'; budgetName: string; form: BudgetForm };

const periodWords: Record<BudgetForm['period'], TextKey> = {
  daily: 'models_words_period_daily',
  weekly: 'models_words_period_weekly',
  monthly: 'models_words_period_monthly',
  yearly: 'models_words_period_yearly',
};

// A key's budget edit in words: a new budget by what it sets (its name, amount and renewal), a shared one
// by its name, no limit as such.
export function budgetEditWords(key: string, choice: BudgetChoice): string[] {
  if (choice.intent === 'unlimited') return [t('models_words_budget_unlimited', { key })];
  if (choice.intent === 'share') return [t('models_words_budget_share', { key, name: choice.budgetName })];
  const { form } = choice;
  const amount = formatMoney(form.amount.trim(), form.currency);
  const params = { key, name: choice.budgetName, amount, period: t(periodWords[form.period]), cap: formatMoney(form.cap.trim(), form.currency) };
  if (!form.renews) return [t('models_words_budget_configure', params)];
  return [t(form.mode === 'accumulate' ? 'models_words_budget_configure_accumulate' : 'models_words_budget_configure_reset', params)];
}

const knownActions = new Set(['create', 'update', 'delete']);
const knownKinds = new Set(['compute_source', 'model_binding', 'compute_key']);

// One record a preview lists, in words ("Changes the source Office gateway", "Adds a key" when the page
// has no name for it yet); null for an action or kind the page has no words for.
export function recordChangeWords(
  change: { action: string; resource_kind: string; resource_id: string },
  names: ReadonlyMap<string, string> | undefined,
): string | null {
  if (!knownActions.has(change.action) || !knownKinds.has(change.resource_kind)) return null;
  const name = names?.get(`${change.resource_kind}/${change.resource_id}`);
  const key = `models_words_${change.action}_${change.resource_kind}` as TextKey;
  return name === undefined ? t(`${key}_unnamed` as TextKey) : t(key, { name });
}
