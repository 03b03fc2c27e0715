// The desktop snapshot: the service's state, the plan catalogue with its drafts, the trusted authority
// and the pending operation. Read again quietly every two seconds while the window is shown, so that a
// daemon that went away shows without a manual refresh, and every second while the service fails; a
// hidden window reads nothing. Each read judges the service's health for the whole page.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';

import { call, cameBackAhead, holdingReadsAhead } from '../client/call';
import { inBackground } from '../client/in-flight';
import { type DesktopSnapshot, readSnapshot } from '../client/snapshot';
import { failedSinceAnswered, judgeConnection, judgeService, judgeSlow, onServiceFailed, serviceOutage, slowAfter } from '../client/service-health';
import type { Result } from '../client/failure';
import { type Json, numberText } from '../client/json';
import { CardHeading, Fact, FailureView, yesNo } from '../components/common';
import { DetailsFold } from '../components/details-fold';
import { formatList } from '../format';
import { t, tValue } from '../texts';
import { catalogEntries } from './routing/routing-rules';

export { type DesktopSnapshot, readSnapshot, snapshotRereads } from '../client/snapshot';

export const snapshotWatchInterval = 2000;
export const snapshotOutageInterval = 1000;
// How often the page looks whether a read is due.
const snapshotLook = 500;

function publicationText(publication: { revision: Json } | null | undefined) {
  if (!publication || typeof publication !== 'object') return t('none');
  return t('publication_revision', { revision: numberText(publication.revision) });
}

// The target revision as a number under its label; the revisions of what it depends on under Details, for
// support.
function RevisionsView({ revisions }: { revisions: Record<string, Json> | null | undefined }) {
  if (!revisions || typeof revisions !== 'object') return <>{t('none')}</>;
  const target = revisions['target'];
  return (
    <>
      {target !== undefined && target !== null ? numberText(target) : t('none')}
      <DetailsFold record={revisions} known={['target']} />
    </>
  );
}

// Norvane's trusted link to the service: the state of its connection while Norvane holds it ("Connected"),
// else that it is not made, with the connection's state beside it where one is known.
function authorityText(snapshot: DesktopSnapshot) {
  const connection = snapshot.native_connection ? tValue('connection', snapshot.native_connection) : null;
  if (snapshot.trusted_authority === true) return connection ?? t('yes');
  const missing = t('trusted_link_missing');
  return connection === null ? missing : t('value_with_note', { value: missing, note: connection });
}

// The operation the service is still working on, in words: what kind of change and, for a plan, its name;
// the service's own names for them under Details.
export function PendingView({ pending, planNames }: { pending: DesktopSnapshot['pending']; planNames: ReadonlyMap<string, string> }) {
  if (!pending || typeof pending !== 'object') return <>{t('none')}</>;
  const kind = typeof pending.operation_kind === 'string' ? pending.operation_kind : '';
  const known = `pending_kind_${kind}`;
  const words = kind !== '' && tValue('pending_kind', kind) !== kind ? tValue('pending_kind', kind) : t('pending_kind_other');
  const plan = typeof pending.plan_id === 'string' && pending.plan_id !== '' ? planNames.get(pending.plan_id) : undefined;
  return (
    <span data-pending={known}>
      {words}
      {plan !== undefined ? (
        <>
          {' · '}
          <span data-supplied>{plan}</span>
        </>
      ) : null}
      <DetailsFold lines={[[t('pending_kind_label'), kind || undefined], [t('pending_plan_label'), pending.plan_id]]} />
    </span>
  );
}

// The model name agents ask for to use a plan: a name, shown as text.
export function PlanAlias({ alias }: { alias: string }) {
  return (
    <span class="muted plan-alias">
      {t('plan_alias')} <span data-supplied>{t('quoted', { text: alias })}</span>
    </span>
  );
}

function Catalog({ snapshot }: { snapshot: DesktopSnapshot }) {
  const catalog = snapshot.catalog ?? {};
  const plans = Array.isArray(catalog.plans) ? catalog.plans : [];
  const drafts = Array.isArray(catalog.drafts) ? catalog.drafts : [];
  const names = new Map(catalogEntries(catalog).map((entry) => [entry.id, entry.name]));
  return (
    <>
      <h3>{t('plans_heading')}</h3>
      {snapshot.catalog_error ? (
        <div id="catalog-error">
          <p class="failure">{t('catalog_error')}</p>
          <FailureView failure={snapshot.catalog_error} />
        </div>
      ) : null}
      {plans.length === 0 ? (
        <p class="muted">{t('plans_empty')}</p>
      ) : (
        <ul id="plans">
          {plans.map((plan) => (
            <li key={plan.agent_plan_id}>
              <strong data-supplied data-id={String(plan.agent_plan_id ?? '')}>{names.get(String(plan.agent_plan_id ?? '')) ?? String(plan.model_alias ?? '')}</strong>{' '}
              {plan.model_alias ? <PlanAlias alias={plan.model_alias} /> : null}
            </li>
          ))}
        </ul>
      )}
      {drafts.length > 0 ? (
        <>
          <h3>{t('drafts_heading')}</h3>
          <ul id="drafts">
            {drafts.map((draft) => (
              <li key={draft.draft_id}>
                <code data-supplied>{String(draft.draft_id ?? '')}</code>
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </>
  );
}

export type SnapshotView =
  | { status: 'loading' }
  | { status: 'ready'; value: DesktopSnapshot }
  | { status: 'failed'; failure: unknown };

export interface SnapshotState {
  view: SnapshotView;
  busy: boolean;
  reload: () => void;
}

// The snapshot the shell shares with its areas: read once the start-up settled (`active`), then again
// quietly while the window is shown: soon when any command failed for want of the service, every second
// while the service or a read fails for want of it, every two seconds otherwise.
export function useSnapshot(active: boolean): SnapshotState {
  // While the page makes its first drawing the snapshot is read as the shell is first drawn, and an answer
  // read ahead that has come already is what the shell shows from that first drawing on.
  const first = useRef<Promise<Result<DesktopSnapshot>> | null | undefined>(undefined);
  if (first.current === undefined) first.current = active && holdingReadsAhead() ? call<DesktopSnapshot>('desktop_snapshot') : null;
  const came = first.current !== null ? cameBackAhead(first.current) : undefined;
  const [view, setView] = useState<SnapshotView>(() => (came?.ok === true ? { status: 'ready', value: came.value ?? {} } : { status: 'loading' }));
  const [shownBusy, setShownBusy] = useState(false);
  const busy = useRef(false);
  const failing = useRef(false);
  const lastRead = useRef(0);

  // `sent` is the read's first call when it went out already.
  const load = async (quiet: boolean, sent?: Promise<Result<DesktopSnapshot>>) => {
    busy.current = true;
    if (!quiet) setShownBusy(true);
    // A read that waits long says so at once, long before its own deadline ends it.
    const slowTimer = window.setTimeout(() => judgeSlow(true), slowAfter);
    let unsent = sent;
    const answer = await readSnapshot(() => {
      const next = unsent ?? call<DesktopSnapshot>('desktop_snapshot');
      unsent = undefined;
      return next;
    });
    window.clearTimeout(slowTimer);
    judgeSlow(false);
    settle(answer);
  };

  // What a read's answer says of the service, and the view of it (unless the page shows it already).
  const settle = (answer: Result<DesktopSnapshot>, shown = false) => {
    busy.current = false;
    lastRead.current = Date.now();
    failing.current = !answer.ok;
    setShownBusy(false);
    judgeService(answer.ok ? null : serviceOutage(answer.failure));
    if (answer.ok) judgeConnection(typeof answer.value?.native_connection !== 'string' || answer.value.native_connection === 'ready');
    if (!shown) setView(answer.ok ? { status: 'ready', value: answer.value ?? {} } : { status: 'failed', failure: answer.failure });
  };

  // Read as soon as the areas are in the document, not after the browser drew them first.
  useLayoutEffect(() => {
    const sent = first.current ?? undefined;
    first.current = null;
    if (!active) return;
    const answered = sent !== undefined ? cameBackAhead(sent) : undefined;
    if (answered?.ok === true) settle(answered, true);
    else void load(false, sent);
    const quietly = () => {
      if (!document.hidden && !busy.current) void inBackground(() => load(true));
    };
    const timer = window.setInterval(() => {
      const due = failing.current || failedSinceAnswered() ? snapshotOutageInterval : snapshotWatchInterval;
      if (Date.now() - lastRead.current >= due) quietly();
    }, snapshotLook);
    // Not more than once a second, however many cards fail together or again.
    const unlisten = onServiceFailed(() => {
      if (Date.now() - lastRead.current >= snapshotOutageInterval) quietly();
    });
    return () => {
      window.clearInterval(timer);
      unlisten();
    };
  }, [active]);

  return { view, busy: shownBusy, reload: () => void load(false) };
}

export function ServiceSection({ snapshot: state }: { snapshot: SnapshotState }) {
  const { view, busy: shownBusy } = state;
  const snapshot = view.status === 'ready' ? view.value : null;
  const service = snapshot?.service ?? {};
  const restoreNames = Array.isArray(snapshot?.restore_names) ? snapshot.restore_names : [];
  return (
    <section id="service" class="card" data-status={view.status}>
      <CardHeading text={t('service_heading')}>
        <button id="refresh" type="button" disabled={shownBusy} onClick={state.reload}>
          {t('refresh')}
        </button>
      </CardHeading>
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {snapshot ? (
        <>
          <dl>
            <Fact term={t('gateway')} name="gateway">{tValue('gateway', service.gateway)}</Fact>
            <Fact term={t('recovery_ready')} name="recovery-ready">{yesNo(service.recovery_ready === true)}</Fact>
            <Fact term={t('mutation_available')} name="mutation-available">{yesNo(service.mutation_available === true)}</Fact>
            <Fact term={t('active_publication')} name="publication">{publicationText(service.active_publication)}</Fact>
            <Fact term={t('revisions')} name="revisions"><RevisionsView revisions={service.revisions} /></Fact>
            <Fact term={t('trusted_authority')} name="trusted-authority">{authorityText(snapshot)}</Fact>
            <Fact term={t('pending_operation')} name="pending"><PendingView pending={snapshot.pending} planNames={new Map(catalogEntries(snapshot.catalog ?? {}).map((entry) => [entry.id, entry.name]))} /></Fact>
            {restoreNames.length > 0 ? (
              <Fact term={t('restore_names')} name="restore-names" supplied>
                {formatList(restoreNames.map((entry) => entry.previous_name))}
              </Fact>
            ) : null}
          </dl>
          {/* What the daemon calls itself is its own word, for support. */}
          <DetailsFold lines={[[t('daemon_role'), service.daemon_role]]} />
          <Catalog snapshot={snapshot} />
        </>
      ) : null}
    </section>
  );
}
