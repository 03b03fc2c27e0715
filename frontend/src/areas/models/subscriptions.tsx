// The models area's subscriptions page: reuse an agent's subscription. The daemon lists the candidates; a
// check (after the page's own confirm step) validates one and is followed until it ends; a verified check
// is released or the whole check closed; a browser login brings in an account that was not signed in.
import { useEffect, useRef, useState } from 'preact/hooks';

import { failureCode } from '../../client/failure';
import { numberText } from '../../client/json';
import {
  type CandidateView,
  type LoginProvider,
  type LoginResult,
  type LoginSession,
  type SubscriptionCandidates,
  type SubscriptionCheckResult,
  checkSubscription,
  closeSubscriptionCheck,
  computeSubscriptions,
  getSubscriptionCheckResult,
  manageSubscriptionLogin,
  recoverSubscriptionCheck,
  releaseSubscriptionCheck,
  submitSubscriptionLoginCallback,
} from '../../client/models-catalog';
import { CardHeading, CodeFold, Fact, FailureView, ReasonText } from '../../components/common';
import { SuppliedLink } from '../../components/supplied-link';
import { failureMessage } from '../../failure-messages';
import { currentLanguage, t, tValue } from '../../texts';
import type { AreaProps } from '../area-props';
import { checkPollMillis, releasableValidation, runningCheckStates } from './catalog-rules';
import './catalog.css';
import { PageConfirm } from '../../components/page-confirm';
import { DetailsFold } from '../../components/details-fold';
import { hasText } from '../agents/known';
import { SecretInput } from '../../components/secret-input';
import { ValueText } from './value-text';

type Loaded<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

export function SubscriptionsPage(_props: AreaProps) {
  const [candidates, setCandidates] = useState<Loaded<SubscriptionCandidates>>({ status: 'loading' });
  const [check, setCheck] = useState<SubscriptionCheckResult | null>(null);
  const [checkFailure, setCheckFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);

  const load = async () => {
    setCandidates({ status: 'loading' });
    const answer = await computeSubscriptions();
    setCandidates(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure });
  };

  // After a reload the page finds the check the desktop still waits on.
  const recover = async () => {
    const answer = await recoverSubscriptionCheck();
    if (answer.ok) {
      setCheck(answer.value);
      setCheckFailure(null);
    } else {
      setCheckFailure(answer.failure);
    }
  };

  useEffect(() => {
    void load();
    void recover();
  }, []);

  // A running check is read again every second, one read at a time, until it ends or the page goes.
  const checkStatus = check?.status ?? null;
  const operation = check?.approval_operation ?? null;
  useEffect(() => {
    if (checkStatus === null || operation === null || !runningCheckStates.has(checkStatus)) return undefined;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = async () => {
      const answer = await getSubscriptionCheckResult(operation);
      if (stopped) return;
      if (answer.ok) {
        setCheck(answer.value);
        if (runningCheckStates.has(answer.value.status)) timer = setTimeout(() => void poll(), checkPollMillis);
      } else {
        setCheckFailure(answer.failure);
      }
    };
    timer = setTimeout(() => void poll(), checkPollMillis);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [checkStatus, operation?.operation_id]);

  const runCheck = async (candidate: CandidateView) => {
    setBusy(true);
    setCheckFailure(null);
    const answer = await checkSubscription(candidate.candidate, currentLanguage());
    setBusy(false);
    if (answer.ok) {
      setCheck(answer.value);
      void load();
    } else {
      setCheckFailure(answer.failure);
    }
  };

  const release = async () => {
    if (!check?.validation) return;
    setBusy(true);
    const answer = await releaseSubscriptionCheck(check.validation);
    setBusy(false);
    if (answer.ok) setCheck(answer.value);
    setCheckFailure(answer.ok ? null : answer.failure);
    void load();
  };

  const close = async () => {
    setBusy(true);
    const answer = await closeSubscriptionCheck();
    setBusy(false);
    if (answer.ok) setCheck(null);
    setCheckFailure(answer.ok ? null : answer.failure);
    void load();
  };

  // A check whose answer was lost may have started, and an earlier verified check blocks the next: the
  // page looks the check up (to release or end it) instead of checking again.
  const lost =
    checkFailure !== null &&
    (failureMessage(checkFailure, true).kind === 'may_have_applied' || failureCode(checkFailure) === 'SUBSCRIPTION_CHECK_ACTIVE');

  return (
    <div class="models-page" data-page="subscriptions">
      <section class="card" id="subscription-candidates" data-status={candidates.status}>
        <CardHeading text={t('catalog_subscriptions_heading')}>
          <button type="button" onClick={() => void load()}>
            {t('refresh')}
          </button>
        </CardHeading>
        {candidates.status === 'loading' ? <p>{t('loading')}</p> : null}
        {candidates.status === 'failed' ? <FailureView failure={candidates.failure} /> : null}
        {candidates.status === 'ready' ? (
          <CandidateList
            listed={candidates.value}
            busy={busy || (checkStatus !== null && runningCheckStates.has(checkStatus))}
            onCheck={(candidate) => void runCheck(candidate)}
          />
        ) : null}
      </section>

      <section class="card" id="subscription-check" data-check-status={checkStatus ?? 'none'}>
        <CardHeading text={t('catalog_check_heading')} />
        {check === null && checkFailure === null ? <p class="muted">{t('catalog_check_none')}</p> : null}
        {check !== null ? (
          <dl>
            {/* The subscription by its name, from the check or the list; its reference only in the fold. */}
            <Fact term={t('catalog_check_candidate')} name="check-candidate">
              <CheckedName
                name={
                  check.checked_candidate?.display_name ??
                  (candidates.status === 'ready'
                    ? candidates.value.candidates.find((listed) => listed.candidate.candidate_ref === check.candidate.candidate_ref)?.display_name
                    : undefined)
                }
                reference={check.candidate.candidate_ref}
              />
            </Fact>
            <Fact term={t('catalog_check_status')} name="check-status">
              {tValue('catalog_check_status', check.status)}
            </Fact>
            {check.reason ? (
              <Fact term={t('catalog_check_reason')} name="check-reason">
                <ReasonText reason={check.reason} />
              </Fact>
            ) : null}
          </dl>
        ) : null}
        {checkFailure !== null ? <FailureView failure={checkFailure} change /> : null}
        <div class="actions">
          {lost ? (
            <button type="button" data-action="recover-check" onClick={() => void recover()}>
              {t('catalog_check_look_up')}
            </button>
          ) : null}
          {check?.validation && releasableValidation(check.status) ? (
            <button type="button" data-action="release-check" disabled={busy} onClick={() => void release()}>
              {t('catalog_check_release')}
            </button>
          ) : null}
          {check !== null ? (
            <button type="button" data-action="close-check" disabled={busy} onClick={() => void close()}>
              {t('catalog_check_close')}
            </button>
          ) : null}
        </div>
      </section>

      <LoginSection />
    </div>
  );
}

function CheckedName({ name, reference }: { name: string | null | undefined; reference: string }) {
  return (
    <>
      {name ? <span data-supplied>{name}</span> : t('catalog_check_unnamed')}
      <CodeFold code={reference} label={t('catalog_candidate_ref')} />
    </>
  );
}

function CandidateList(props: {
  listed: SubscriptionCandidates;
  busy: boolean;
  onCheck: (candidate: CandidateView) => void;
}) {
  const { listed, busy, onCheck } = props;
  return (
    <>
      {listed.discovery_state !== 'complete' ? (
        <p class="advice" data-discovery={listed.discovery_state}>
          {tValue('catalog_discovery', listed.discovery_state)}
          {listed.reason_code ? (
            <>
              {' '}
              <ReasonText reason={listed.reason_code} />
            </>
          ) : null}
        </p>
      ) : null}
      {listed.candidates.length === 0 ? <p class="muted">{t('catalog_subscriptions_empty')}</p> : null}
      <ul class="item-list">
        {listed.candidates.map((candidate) => (
          <li key={candidate.candidate.candidate_ref} data-candidate={candidate.candidate.candidate_ref}>
            <strong data-supplied>{candidate.display_name}</strong>
            <dl>
              <Fact term={t('catalog_candidate_producer')}>
                <ValueText prefix="catalog_producer" value={candidate.producer} />
              </Fact>
              <Fact term={t('catalog_candidate_state')} name="fact-state">
                {tValue('catalog_fact_state', candidate.fact_state)}
              </Fact>
              <Fact term={t('catalog_candidate_models')}>{String(candidate.models.length)}</Fact>
              {candidate.existing_source_id ? <Fact term={t('catalog_candidate_existing_source')}>{t('yes')}</Fact> : null}
            </dl>
            <DetailsFold
              lines={[
                [t('catalog_candidate_ref'), candidate.candidate.candidate_ref],
                [t('catalog_candidate_existing'), candidate.existing_source_id],
              ]}
            />
            <PageConfirm
              name="check-subscription"
              label={t('check')}
              question={t('catalog_check_question', { name: candidate.display_name })}
              confirmLabel={t('catalog_check_confirm')}
              disabled={busy}
              confirm={() => onCheck(candidate)}
            />
          </li>
        ))}
      </ul>
    </>
  );
}

const providers: readonly LoginProvider[] = ['codex', 'claude'];

function LoginSection() {
  const [provider, setProvider] = useState<LoginProvider>('codex');
  const [sessions, setSessions] = useState<LoginSession[] | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  // A list left empty by a forget says that the sign-in was forgotten, not that there never was one.
  const [forgotten, setForgotten] = useState(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const take = (answer: { ok: true; value: LoginResult } | { ok: false; failure: unknown }) => {
    if (!alive.current) return;
    setBusy(false);
    if (answer.ok) setSessions(answer.value.sessions);
    setFailure(answer.ok ? null : answer.failure);
  };

  const list = async (which: LoginProvider) => {
    setBusy(true);
    setForgotten(false);
    take(await manageSubscriptionLogin({ action: 'list', provider: which }));
  };
  const start = async () => {
    setBusy(true);
    setForgotten(false);
    take(await manageSubscriptionLogin({ action: 'start', provider }));
  };
  const step = async (action: 'status' | 'cancel' | 'forget', loginRef: string) => {
    setBusy(true);
    const answer = await manageSubscriptionLogin({ action, login_ref: loginRef });
    take(answer);
    if (action === 'forget' && answer.ok && alive.current) setForgotten(true);
  };
  const submit = async (loginRef: string, callback: string) => {
    setBusy(true);
    take(await submitSubscriptionLoginCallback(loginRef, callback));
  };

  useEffect(() => {
    void list(provider);
  }, [provider]);

  return (
    <section class="card" id="subscription-logins">
      <CardHeading text={t('catalog_login_heading')} />
      <p class="muted">{t('catalog_login_intro')}</p>
      <div class="actions">
        <label>
          {t('catalog_login_provider')}{' '}
          <select
            id="login-provider"
            value={provider}
            onChange={(event) => setProvider((event.currentTarget as HTMLSelectElement).value as LoginProvider)}
          >
            {providers.map((entry) => (
              <option key={entry} value={entry} data-supplied>
                {tValue('catalog_provider', entry)}
              </option>
            ))}
          </select>
        </label>
        <button type="button" data-action="start-login" disabled={busy} onClick={() => void start()}>
          {t('catalog_login_start')}
        </button>
      </div>
      {failure !== null ? <FailureView failure={failure} change /> : null}
      {sessions !== null && sessions.length === 0 ? <p class="muted" data-login-none>{t(forgotten ? 'catalog_login_forgotten' : 'catalog_login_none')}</p> : null}
      <ul class="item-list">
        {(sessions ?? []).map((session) => (
          <LoginEntry key={session.login_ref} session={session} busy={busy} step={step} submit={submit} />
        ))}
      </ul>
    </section>
  );
}

function LoginEntry(props: {
  session: LoginSession;
  busy: boolean;
  step: (action: 'status' | 'cancel' | 'forget', loginRef: string) => Promise<void>;
  submit: (loginRef: string, callback: string) => Promise<void>;
}) {
  const { session, busy, step, submit } = props;
  const [callback, setCallback] = useState('');
  const pending = session.status === 'pending';
  return (
    <li data-login={session.login_ref} data-login-status={session.status}>
      <dl>
        <Fact term={t('catalog_login_provider')} supplied>
          {tValue('catalog_provider', session.provider)}
        </Fact>
        <Fact term={t('catalog_login_status')} name="login-status">
          {tValue('catalog_login_status', session.status)}
        </Fact>
        {session.reason_code ? (
          <Fact term={t('catalog_check_reason')}>
            {hasText('catalog_login_reason', session.reason_code) ? (
              <ValueText prefix="catalog_login_reason" value={session.reason_code} />
            ) : (
              <ReasonText reason={session.reason_code} />
            )}
          </Fact>
        ) : null}
      </dl>
      <DetailsFold
        lines={[
          [t('catalog_login_account'), session.account_ref],
          [t('catalog_candidate_ref'), session.candidate ? `${session.candidate.candidate_ref} (${numberText(session.candidate.candidate_revision)})` : null],
          [t('catalog_login_ref'), session.login_ref],
        ]}
      />
      {pending && session.authorization_url ? (
        <p class="login-url" data-login-url>
          {t('catalog_login_open')}{t('colon')}<SuppliedLink url={session.authorization_url} />
        </p>
      ) : null}
      {pending && session.callback_input_candidate ? (
        <form
          class="actions"
          onSubmit={(event) => {
            event.preventDefault();
            if (callback.trim() === '') return;
            void submit(session.login_ref, callback).then(() => setCallback(''));
          }}
        >
          <label>
            {t('catalog_login_callback')}{' '}
            <SecretInput data-field="login-callback" value={callback} onValue={setCallback} />
          </label>
          <button type="submit" data-action="submit-callback" disabled={busy || callback.trim() === ''}>
            {t('catalog_login_submit')}
          </button>
        </form>
      ) : null}
      <div class="actions">
        <button type="button" disabled={busy} onClick={() => void step('status', session.login_ref)}>
          {t('refresh')}
        </button>
        {pending ? (
          <button type="button" data-action="cancel-login" disabled={busy} onClick={() => void step('cancel', session.login_ref)}>
            {t('catalog_login_cancel')}
          </button>
        ) : (
          <PageConfirm
            name="forget-login"
            label={t('catalog_login_forget')}
            question={t('catalog_login_forget_question')}
            confirmLabel={t('catalog_login_forget_confirm')}
            destructive
            disabled={busy}
            confirm={() => step('forget', session.login_ref)}
          />
        )}
      </div>
    </li>
  );
}
