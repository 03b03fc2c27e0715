// A saved source's money side: the key budgets with their editor, and each model's effective price with
// the override editor.
import { useEffect, useRef, useState } from 'preact/hooks';

import type { CommandFailure } from '../../client/failure';
import { type Json, numberText } from '../../client/json';
import {
  type BudgetView,
  type ComputeManagementSnapshot,
  type ComputeSource,
  type KeyBudgetEdit,
  type ManagedModel,
  type PriceAction,
  type PriceItem,
  applyComputeSave,
  computeKeyBudgets,
  effectivePriceQuery,
  previewComputeKeyBudgets,
  previewPriceChange,
} from '../../client/models';
import { noteFeatureRefusal, useFeatureOff } from '../../client/features-off';
import { sendingConfirmed } from '../../client/in-flight';
import { CardHeading, FailureView } from '../../components/common';
import { useFocusOnOpen } from '../../components/focus-trap';
import { ChangeText, trackOperation } from '../../components/operation-tracker';
import { WindowedList } from '../../components/windowed-list';
import { QuestionStep } from '../../components/page-confirm';
import { formatMoney } from '../../format';
import { t } from '../../texts';
import { pageLanguage, useRead } from './read';
import { type BudgetForm, budgetKeyCount, budgetPolicyOf, microsText, parseDecimalPrice } from './rules';
import { SaveFlow, featureAheadText, featureOffText } from './save-flow';
import { type BudgetChoice, budgetEditWords, keyShownName } from './change-words';
import { savedSourceChange } from './changes';
import { ValueText } from './value-text';
import { useEditsClaim } from '../../unsaved-work';

const budgetKey = (view: BudgetView) => view.definition.budget_id;
const budgetAttributes = (view: BudgetView) => ({ 'data-budget': view.definition.budget_id });

// ----- Key budgets -----

function money(micros: unknown, currency: string): string {
  return formatMoney(microsText(numberText(micros)), currency);
}

const freshBudget: BudgetForm = {
  currency: 'USD',
  amount: '',
  renews: false,
  period: 'monthly',
  mode: 'reset',
  anchor: '',
  timezone: typeof Intl !== 'undefined' ? Intl.DateTimeFormat().resolvedOptions().timeZone ?? '' : '',
  cap: '',
};

type Assignment = 'unlimited' | 'share' | 'configure';

// The edit the budget editor sends for one key, or the field that is wrong.
export function budgetEditOf(
  keyId: string,
  assignment: Assignment,
  shared: BudgetView | null,
  name: string,
  form: BudgetForm,
): { edit: KeyBudgetEdit } | { problem: string } {
  const key = { kind: 'saved', key_id: keyId };
  if (assignment === 'unlimited') return { edit: { key, assignment: { intent: 'unlimited' } } };
  if (assignment === 'share') {
    if (shared === null) return { problem: 'budget' };
    return {
      edit: {
        key,
        assignment: { intent: 'share', budget_id: shared.definition.budget_id, expected_revision: shared.definition.revision },
      },
    };
  }
  if (name.trim() === '') return { problem: 'name' };
  const checked = budgetPolicyOf(form);
  if ('problem' in checked) return { problem: checked.problem };
  return {
    edit: {
      key,
      assignment: {
        intent: 'configure',
        budget_id: null,
        expected_revision: 0,
        display_name: name,
        policy: checked.policy as unknown as Json,
        initial_remaining_micros: null,
      },
    },
  };
}

// What the budget form chose, for the preview's words.
function budgetChoice(assignment: Assignment, shared: BudgetView | null, name: string, form: BudgetForm): BudgetChoice {
  if (assignment === 'unlimited') return { intent: 'unlimited' };
  if (assignment === 'share') return { intent: 'share', budgetName: shared?.definition.display_name ?? '' };
  return { intent: 'configure', budgetName: name.trim(), form };
}

// Keys are named as the keys list names them: by mask where the page has read the masks.
export function BudgetsSection({
  snapshot,
  source,
  masks = [],
}: {
  snapshot: ComputeManagementSnapshot;
  source: ComputeSource;
  masks?: readonly { key_id: string; generation?: unknown; masked_key: string }[];
}) {
  const budgets = useRead(() => computeKeyBudgets({ source_id: source.source_id, cursor: null }), [source.source_id]);
  const keys = Array.isArray(source.keys) ? source.keys : [];
  const keyName = (keyId: string) => {
    const key = keys.find((entry) => entry.key_id === keyId);
    return key === undefined ? keyId : keyShownName(masks, key);
  };
  const [editing, setEditing] = useState(false);
  const [keyId, setKeyId] = useState('');
  const [assignment, setAssignment] = useState<Assignment>('configure');
  const [sharedId, setSharedId] = useState('');
  const [name, setName] = useState('');
  const [form, setForm] = useState<BudgetForm>(freshBudget);
  const [edit, setEdit] = useState<KeyBudgetEdit | null>(null);
  useEditsClaim(editing, { keyId, assignment, sharedId, name, form }, { text: 'work_source_budgets', name: source.display_name });
  // Opened, the form takes the keyboard at its first field.
  const budgetForm = useRef<HTMLFormElement>(null);
  useFocusOnOpen(budgetForm, editing && edit === null);
  const budgetsOff = useFeatureOff('key_budgets');
  // Further pages, read on request from the cursor the last page gave; a fresh first page drops them.
  const [more, setMore] = useState<{ views: BudgetView[]; cursor: string | null; failure: CommandFailure | null } | null>(null);
  const first = budgets.state.kind === 'ready' ? budgets.state.value : null;
  useEffect(() => setMore(null), [first]);
  const views = [...(first?.budgets ?? []), ...(more?.views ?? [])];
  const cursor = more === null ? (first?.next_cursor ?? null) : more.cursor;
  const loadMore = async () => {
    if (cursor === null) return;
    const answer = await computeKeyBudgets({ source_id: source.source_id, cursor });
    if (!answer.ok) return setMore({ views: more?.views ?? [], cursor, failure: answer.failure });
    setMore({ views: [...(more?.views ?? []), ...answer.value.budgets], cursor: answer.value.next_cursor ?? null, failure: null });
  };
  const shared = views.find((view) => view.definition.budget_id === sharedId) ?? null;
  const checked = budgetEditOf(keyId, assignment, shared, name, form);
  const field = (member: keyof BudgetForm, label: string, type = 'text') => (
    <label>
      {label}
      <input
        id={`budget-${member}`}
        type={type}
        value={String(form[member])}
        onInput={(event) => setForm({ ...form, [member]: (event.currentTarget as HTMLInputElement).value })}
      />
    </label>
  );
  return (
    <section class="card" id="source-budgets">
      <CardHeading text={t('models_budgets_heading')}>
        {keys.length > 0 && !editing ? (
          <button type="button" data-action="edit-budget" onClick={() => setEditing(true)}>
            {t('models_budget_edit')}
          </button>
        ) : null}
      </CardHeading>
      {budgetsOff && !editing ? (
        <p class="hint" data-feature-off="key_budgets">
          {t(featureAheadText.key_budgets)}
        </p>
      ) : null}
      {budgets.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {budgets.state.kind === 'failed' ? <FailureView failure={budgets.state.failure} /> : null}
      {budgets.state.kind === 'ready' && views.length === 0 ? <p>{t('models_budgets_none')}</p> : null}
      <WindowedList
        items={views}
        keyOf={budgetKey}
        rowAttributes={budgetAttributes}
        row={(view) => {
          const { policy } = view.definition;
          return (
            <>
              <strong data-supplied>{view.definition.display_name}</strong>{' '}
              {(
                [
                  ['models_budget_amount', policy.amount_micros],
                  ['models_budget_available', view.available_micros],
                  ['models_budget_reserved', view.reserved_micros],
                  ['models_budget_spent', view.spent_micros],
                ] as const
              ).map(([label, micros]) => (
                <span class="budget-figure" key={label}>
                  {' · '}
                  {t(label)}{' '}
                  <span data-money data-supplied>
                    {money(micros, policy.currency)}
                  </span>
                </span>
              ))}
              {' · '}
              {t('models_budget_keys', { keys: numberText(budgetKeyCount(view.definition.budget_id, first?.bindings, keys, view.key_count)) })}
              {policy.renewal ? (
                <>
                  {' · '}
                  <ValueText prefix="models_budget_period" value={policy.renewal.period} />
                  {' · '}
                  <ValueText prefix="models_budget_mode" value={policy.renewal.mode} />
                </>
              ) : null}
            </>
          );
        }}
        list={{ class: 'budget-list' }}
      />
      {more?.failure ? <FailureView failure={more.failure} /> : null}
      {cursor !== null ? (
        <div class="actions list-more">
          <button type="button" data-action="more-budgets" onClick={() => void loadMore()}>
            {t('models_load_more')}
          </button>
        </div>
      ) : null}
      {editing && edit === null ? (
        <form class="budget-editor" ref={budgetForm} onSubmit={(event) => event.preventDefault()}>
          <label>
            {t('models_budget_key')}
            <select id="budget-key" value={keyId} onChange={(event) => setKeyId((event.currentTarget as HTMLSelectElement).value)}>
              <option value="">{t('models_option_choose')}</option>
              {keys.map((entry) => (
                <option key={entry.key_id} value={entry.key_id} data-supplied>
                  {keyName(entry.key_id)}
                </option>
              ))}
            </select>
          </label>
          <label>
            {t('models_budget_assignment')}
            <select id="budget-assignment" value={assignment} onChange={(event) => setAssignment((event.currentTarget as HTMLSelectElement).value as Assignment)}>
              <option value="configure">{t('models_budget_configure')}</option>
              <option value="share">{t('models_budget_share')}</option>
              <option value="unlimited">{t('models_budget_unlimited')}</option>
            </select>
          </label>
          {assignment === 'share' ? (
            <select id="budget-shared" value={sharedId} onChange={(event) => setSharedId((event.currentTarget as HTMLSelectElement).value)}>
              <option value="">{t('models_option_choose')}</option>
              {views.map((view) => (
                <option key={view.definition.budget_id} value={view.definition.budget_id} data-supplied>
                  {view.definition.display_name}
                </option>
              ))}
            </select>
          ) : null}
          {assignment === 'configure' ? (
            <>
              <label>
                {t('models_budget_name')}
                <input id="budget-name" value={name} maxLength={128} onInput={(event) => setName((event.currentTarget as HTMLInputElement).value)} />
              </label>
              {field('currency', t('models_budget_currency'))}
              {field('amount', t('models_budget_amount'))}
              <label>
                <input type="checkbox" id="budget-renews" checked={form.renews} onChange={(event) => setForm({ ...form, renews: (event.currentTarget as HTMLInputElement).checked })} />
                {t('models_budget_renews')}
              </label>
              {form.renews ? (
                <>
                  <label>
                    {t('models_budget_period_label')}
                    <select id="budget-period" value={form.period} onChange={(event) => setForm({ ...form, period: (event.currentTarget as HTMLSelectElement).value as BudgetForm['period'] })}>
                      {(['daily', 'weekly', 'monthly', 'yearly'] as const).map((period) => (
                        <option key={period} value={period}>
                          {t(`models_budget_period_${period}`)}
                        </option>
                      ))}
                    </select>
                  </label>
                  <label>
                    {t('models_budget_mode_label')}
                    <select id="budget-mode" value={form.mode} onChange={(event) => setForm({ ...form, mode: (event.currentTarget as HTMLSelectElement).value as BudgetForm['mode'] })}>
                      <option value="reset">{t('models_budget_mode_reset')}</option>
                      <option value="accumulate">{t('models_budget_mode_accumulate')}</option>
                    </select>
                  </label>
                  {field('anchor', t('models_budget_anchor'), 'datetime-local')}
                  {field('timezone', t('models_budget_timezone'))}
                  {form.mode === 'accumulate' ? field('cap', t('models_budget_cap')) : null}
                </>
              ) : null}
            </>
          ) : null}
          {'problem' in checked && keyId !== '' ? (
            <p class="field-problem" data-problem={checked.problem}>
              <ValueText prefix="models_budget_problem" value={checked.problem} />
            </p>
          ) : null}
          <div class="actions">
            <button
              type="submit"
              class="primary"
              data-action="preview-budget"
              disabled={keyId === '' || 'problem' in checked}
              onClick={() => 'edit' in checked && setEdit(checked.edit)}
            >
              {t('models_preview_change')}
            </button>
            <button type="button" onClick={() => setEditing(false)}>
              {t('cancel')}
            </button>
          </div>
        </form>
      ) : null}
      {edit !== null ? (
        <SaveFlow
          change={{ text: 'tracker_source_budgets', name: source.display_name }}
          feature="key_budgets"
          words={budgetEditWords(keyName(keyId), budgetChoice(assignment, shared, name, form))}
          makePreview={() => previewComputeKeyBudgets(savedSourceChange(snapshot, source, []), {}, null, [edit])}
          apply={applyComputeSave}
          onDone={() => {
            setEditing(false);
            budgets.reload();
          }}
          onCancel={() => setEdit(null)}
        />
      ) : null}
    </section>
  );
}

// ----- Prices -----

const rateNames = ['input_uncached', 'output', 'cache_read', 'cache_write'] as const;
type RateName = (typeof rateNames)[number];
export type RateTexts = Record<RateName, string>;

// The price action the editor sends, or the first rate that does not read. Cache rates may stay empty:
// they were not collected.
export function priceActionOf(rates: RateTexts): { action: PriceAction } | { problem: RateName } {
  for (const name of rateNames) {
    const optional = name === 'cache_read' || name === 'cache_write';
    if (optional && rates[name] === '') continue;
    if (parseDecimalPrice(rates[name]) === null) return { problem: name };
  }
  const action: PriceAction = { kind: 'set', input_uncached: rates.input_uncached, output: rates.output };
  if (rates.cache_read !== '') action.cache_read = rates.cache_read;
  if (rates.cache_write !== '') action.cache_write = rates.cache_write;
  return { action };
}

// The rates of a price as the form holds them.
function ratesOf(action: Extract<PriceAction, { kind: 'set' }>): RateTexts {
  return {
    input_uncached: action.input_uncached,
    output: action.output,
    cache_read: action.cache_read ?? '',
    cache_write: action.cache_write ?? '',
  };
}

export function PricesSection({ source }: { source: ComputeSource }) {
  const models = (source.models ?? []).filter((model) => model.binding_id);
  return (
    <section class="card" id="source-prices">
      <CardHeading text={t('models_prices_heading')} />
      {models.length === 0 ? <p>{t('models_prices_none')}</p> : null}
      {models.map((model) => (
        <ModelPrice key={model.model_ref} model={model} />
      ))}
    </section>
  );
}

function priceContext(model: ManagedModel): { currency: string; valuation_kind: string } {
  const contexts = (model.presentation as { price_contexts?: { currency: string; valuation_kind: string }[] } | null | undefined)
    ?.price_contexts;
  return contexts?.[0] ?? { currency: 'USD', valuation_kind: 'usage_estimate' };
}

type PriceStep =
  | { kind: 'idle' }
  | { kind: 'editing'; rates: RateTexts; follow: boolean; failure?: CommandFailure }
  | { kind: 'confirming'; action: PriceAction; typed: RateTexts | null; sending?: boolean }
  | { kind: 'sent'; state: string }
  | { kind: 'failed'; failure: CommandFailure; rates: RateTexts | null };

function ModelPrice({ model }: { model: ManagedModel }) {
  const context = priceContext(model);
  const price = useRead(
    () =>
      effectivePriceQuery({
        query_id: model.binding_id ?? model.model_ref,
        target_locator: { kind: 'binding', binding_id: model.binding_id ?? '' },
        currency: context.currency,
        valuation_kind: context.valuation_kind,
      }),
    [model.binding_id],
  );
  const [step, setStep] = useState<PriceStep>({ kind: 'idle' });
  const pricesOff = useFeatureOff('prices');
  useEditsClaim(
    step.kind === 'editing' || step.kind === 'confirming',
    step.kind === 'editing' ? step.rates : step.kind === 'confirming' ? (step.typed ?? step.action) : null,
    { text: 'work_model_prices', name: model.display_name },
  );
  const item: PriceItem | undefined = price.state.kind === 'ready' ? price.state.value.result.items[0] : undefined;
  const shown = price.state.kind === 'ready' ? ((price.state.value.display_rates as (string | null)[][] | null)?.[0] ?? []) : [];
  const editContext = item?.edit_context ?? null;

  const send = async (action: PriceAction, typed: RateTexts | null) => {
    if (editContext === null) return;
    setStep({ kind: 'confirming', action, typed, sending: true });
    const answer = await sendingConfirmed(() => previewPriceChange({
      ...editContext,
      currency: context.currency,
      valuation_kind: context.valuation_kind,
      action,
      language: pageLanguage(),
    }));
    if (!answer.ok) {
      noteFeatureRefusal('prices', answer.failure);
      // A refused price goes back into its form, as typed, with the refusal under it.
      if (action.kind === 'set') return setStep({ kind: 'editing', rates: typed ?? ratesOf(action), follow: false, failure: answer.failure });
      return setStep({ kind: 'failed', failure: answer.failure, rates: null });
    }
    const state = String((answer.value as { state?: unknown }).state ?? '');
    if (state === 'submitted') trackOperation({ text: 'tracker_model_price', name: model.display_name });
    setStep({ kind: 'sent', state });
    price.reload();
  };

  const editing = step.kind === 'editing' ? step : null;
  const checked = editing === null ? null : priceActionOf(editing.rates);
  return (
    <div class="model-price" data-binding={model.binding_id ?? ''}>
      <h3><span data-supplied>{model.display_name}</span></h3>
      {price.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {price.state.kind === 'failed' ? <FailureView failure={price.state.failure} /> : null}
      {item?.quote ? (
        <table class="rates">
          <tbody>
            {rateNames.map((name, index) => (
              <tr key={name} data-rate={name}>
                <th>{t(`models_rate_${name}`)}</th>
                <td>
                  {shown[index] ? (
                    <span data-price={shown[index]}>
                      <ChangeText change={{ text: 'views_per_million_tokens', name: formatMoney(shown[index], item.quote?.currency) }} />
                    </span>
                  ) : (
                    <ValueText
                      prefix="models_price_unknown"
                      value={item.quote?.rates[name].state === 'unknown' ? (item.quote.rates[name] as { reason: string }).reason : 'unknown'}
                    />
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {price.state.kind === 'ready' && editContext === null ? <p class="hint">{t('models_price_no_edit')}</p> : null}
      {pricesOff && editContext !== null && (step.kind === 'idle' || step.kind === 'failed') ? (
        <p class="hint" data-feature-off="prices">
          {t(featureAheadText.prices)}
        </p>
      ) : null}
      {editContext !== null && (step.kind === 'idle' || step.kind === 'failed') ? (
        <button
          type="button"
          data-action="edit-price"
          onClick={() => setStep({ kind: 'editing', rates: { input_uncached: '', output: '', cache_read: '', cache_write: '' }, follow: false })}
        >
          {t('models_price_edit')}
        </button>
      ) : null}
      {editing !== null ? (
        <form class="price-editor" onSubmit={(event) => event.preventDefault()}>
          {rateNames.map((name) => (
            <label key={name}>
              {t(`models_rate_${name}`)}
              <input
                inputMode="decimal"
                data-rate={name}
                value={editing.rates[name]}
                aria-invalid={checked !== null && 'problem' in checked && checked.problem === name && editing.rates[name] !== ''}
                onInput={(event) => setStep({ ...editing, rates: { ...editing.rates, [name]: (event.currentTarget as HTMLInputElement).value } })}
              />
            </label>
          ))}
          <p class="hint">{t('models_price_hint', { currency: context.currency })}</p>
          {editing.failure !== undefined ? <FailureView failure={editing.failure} change featureOff={featureOffText.prices} /> : null}
          <button
            type="submit"
            class="primary"
            data-action="confirm-price"
            disabled={checked === null || 'problem' in checked}
            onClick={() => checked !== null && 'action' in checked && setStep({ kind: 'confirming', action: checked.action, typed: editing.rates })}
          >
            {t('save')}
          </button>
          <button type="button" data-action="follow-catalog" onClick={() => setStep({ kind: 'confirming', action: { kind: 'follow_catalog' }, typed: editing.rates })}>
            {t('models_price_follow_catalog')}
          </button>
          <button type="button" onClick={() => setStep({ kind: 'idle' })}>
            {t('cancel')}
          </button>
        </form>
      ) : null}
      {step.kind === 'confirming' ? (
        <QuestionStep decline={() => setStep({ kind: 'idle' })} class="confirm-step" role="alertdialog">
          <p>{step.action.kind === 'set' ? t('models_price_confirm') : t('models_price_confirm_follow')}</p>
          <button type="button" class="primary" data-action="apply-price" disabled={step.sending} onClick={() => void send(step.action, step.typed)}>
            {step.sending ? t('models_saving') : t('models_price_apply')}
          </button>
          <button type="button" disabled={step.sending} onClick={() => setStep(step.typed !== null ? { kind: 'editing', rates: step.typed, follow: false } : { kind: 'idle' })}>
            {t('cancel')}
          </button>
        </QuestionStep>
      ) : null}
      {step.kind === 'sent' ? <p data-outcome={step.state}><ValueText prefix="models_outcome" value={step.state} /></p> : null}
      {step.kind === 'failed' ? (
        <>
          <FailureView failure={step.failure} change featureOff={featureOffText.prices} />
        </>
      ) : null}
    </div>
  );
}
