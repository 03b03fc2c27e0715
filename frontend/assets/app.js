// The first page of the desktop: whether the local service started, what it reports, the diagnostic log's
// settings, in-page confirmations and quitting.
import { call, failureCode, failureDetail } from './commands.js';
import { Confirmations } from './confirmations.js';
import { el, fact } from './dom.js';
import { t, tValue } from './texts.js';
import { attachTitleBar } from './title-bar.js';

const startupPollInterval = 1000;
const snapshotRereads = 3;
const levels = ['error', 'warn', 'info', 'debug'];

const state = {
  startup: { status: 'loading' },
  recoveryFolderFailure: null,
  snapshot: { status: 'loading' },
  snapshotRequested: false,
  diagnostics: { status: 'loading' },
  diagnosticsBusy: false,
  diagnosticsFailure: null,
  windowFailure: null,
};

const confirmations = new Confirmations(() => renderConfirmation());

// Static frame: the sections keep their elements, only their contents are drawn again.
const titleBar = el('header', { id: 'title-bar' });
const startupSection = el('section', { id: 'startup', class: 'card' });
const serviceSection = el('section', { id: 'service', class: 'card' });
const diagnosticsSection = el('section', { id: 'diagnostics', class: 'card' });
const confirmationLayer = el('div', { id: 'confirmation-layer', hidden: true });

function failureView(failure) {
  const code = failureCode(failure);
  if (code !== null) return el('p', { class: 'failure', dataset: { code } }, t('failed_with', { code }));
  const detail = failureDetail(failure);
  return el('p', { class: 'failure', title: detail, dataset: { code: '', detail } }, t('unavailable'));
}

function yesNo(value) {
  return value ? t('yes') : t('no');
}

function formatBytes(count) {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = Number(count);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? value : value.toFixed(1)} ${units[unit]}`;
}

function heading(text, ...extra) {
  return el('div', { class: 'card-heading' }, el('h2', { text }), ...extra);
}

// Title bar.

function renderTitleBar() {
  const parts = [
    el('span', { class: 'app-name', text: t('app_name') }),
    state.windowFailure ? failureView(state.windowFailure) : null,
    el('button', { id: 'quit', type: 'button', onclick: quit }, t('quit')),
  ];
  titleBar.replaceChildren(...parts.filter(Boolean));
}

async function quit() {
  const answer = await call('quit_desktop');
  state.windowFailure = answer.ok ? null : answer.failure;
  renderTitleBar();
}

// Start-up.

function recoveryAdvice(recovery) {
  if (!recovery || typeof recovery !== 'object') return null;
  const items = [];
  if (recovery.cause) items.push(el('p', { dataset: { fact: 'cause' } }, tValue('cause', recovery.cause)));
  if (recovery.action) items.push(el('p', { dataset: { fact: 'action' } }, tValue('action', recovery.action)));
  const space = recovery.storage_space;
  if (space && typeof space === 'object') {
    items.push(
      el('p', {}, t('storage_space', {
        required: formatBytes(space.required_bytes),
        available: formatBytes(space.available_bytes),
      })),
    );
  }
  return el('div', { class: 'advice' }, el('h3', { text: t('recovery_heading') }), items);
}

function renderStartup() {
  const section = startupSection;
  const view = state.startup;
  section.dataset.status = view.status;
  const body = [heading(t('startup_heading'))];
  if (view.status === 'loading') body.push(el('p', { text: t('loading') }));
  if (view.status === 'failed') body.push(failureView(view.failure));
  if (view.status === 'ready') {
    const report = view.value ?? {};
    section.dataset.state = String(report.state ?? '');
    const facts = [];
    if (report.state === 'failed') facts.push(...fact(t('startup_code'), String(report.code ?? ''), 'code'));
    if (report.state === 'failed' && report.cause) facts.push(...fact(t('startup_cause'), String(report.cause), 'failure-cause'));
    if (report.upgrade_phase) facts.push(...fact(t('startup_phase'), tValue('phase', report.upgrade_phase), 'phase'));
    if (report.backup_directory) facts.push(...fact(t('backup_directory'), String(report.backup_directory), 'backup'));
    body.push(
      el('p', { class: `startup-${report.state}`, text: t(`startup_${report.state}`) }),
      facts.length > 0 ? el('dl', {}, facts) : null,
    );
    if (report.state === 'failed') {
      body.push(
        recoveryAdvice(report.storage_recovery),
        el('div', { class: 'actions' },
          el('button', {
            id: 'open-recovery-folder',
            type: 'button',
            disabled: report.recovery_available !== true,
            onclick: openRecoveryFolder,
          }, t('open_recovery_folder'))),
        state.recoveryFolderFailure ? failureView(state.recoveryFolderFailure) : null,
      );
    }
  }
  section.replaceChildren(...body.filter(Boolean));
}

async function loadStartup() {
  const answer = await call('startup_status');
  state.startup = answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure };
  renderStartup();
  if (answer.ok && answer.value?.state === 'starting') {
    window.setTimeout(loadStartup, startupPollInterval);
    return;
  }
  if (!state.snapshotRequested) {
    state.snapshotRequested = true;
    loadSnapshot();
    watchSnapshot();
  }
}

async function openRecoveryFolder() {
  const answer = await call('open_startup_recovery_directory');
  state.recoveryFolderFailure = answer.ok ? null : answer.failure;
  renderStartup();
}

// Desktop snapshot.

function publicationText(publication) {
  if (!publication || typeof publication !== 'object') return t('none');
  return t('publication_revision', { revision: publication.revision });
}

function revisionsText(revisions) {
  if (!revisions || typeof revisions !== 'object') return '';
  return Object.entries(revisions)
    .map(([name, value]) => `${name} ${value}`)
    .join(', ');
}

function authorityText(snapshot) {
  const trusted = yesNo(snapshot.trusted_authority === true);
  if (!snapshot.native_connection) return trusted;
  return `${trusted} (${tValue('connection', snapshot.native_connection)})`;
}

function pendingText(pending) {
  if (!pending || typeof pending !== 'object') return t('none');
  return [pending.operation_kind, pending.plan_id].filter((part) => typeof part === 'string' && part).join(' · ');
}

function catalogView(snapshot) {
  const catalog = snapshot.catalog ?? {};
  const plans = Array.isArray(catalog.plans) ? catalog.plans : [];
  const drafts = Array.isArray(catalog.drafts) ? catalog.drafts : [];
  const parts = [el('h3', { text: t('plans_heading') })];
  if (snapshot.catalog_error) {
    const code = failureCode(snapshot.catalog_error) ?? t('unavailable');
    parts.push(el('p', { class: 'failure', id: 'catalog-error' }, t('catalog_error', { code })));
  }
  if (plans.length === 0) parts.push(el('p', { class: 'muted', text: t('plans_empty') }));
  else {
    parts.push(el('ul', { id: 'plans' }, plans.map((plan) =>
      el('li', {}, el('strong', { text: String(plan.model_alias ?? '') }), ' ', el('code', { text: String(plan.agent_plan_id ?? '') })))));
  }
  if (drafts.length > 0) {
    parts.push(el('h3', { text: t('drafts_heading') }),
      el('ul', { id: 'drafts' }, drafts.map((draft) => el('li', {}, el('code', { text: String(draft.draft_id ?? '') })))));
  }
  return parts;
}

function renderService() {
  const section = serviceSection;
  const view = state.snapshot;
  section.dataset.status = view.status;
  const refresh = el('button', { id: 'refresh', type: 'button', disabled: view.busy === true, onclick: () => loadSnapshot() },
    t('refresh'));
  const body = [heading(t('service_heading'), refresh)];
  if (view.status === 'loading') body.push(el('p', { text: t('loading') }));
  if (view.status === 'failed') body.push(failureView(view.failure));
  if (view.status === 'ready') {
    const snapshot = view.value ?? {};
    const service = snapshot.service ?? {};
    const restoreNames = Array.isArray(snapshot.restore_names) ? snapshot.restore_names : [];
    body.push(
      el('dl', {},
        fact(t('daemon_role'), String(service.daemon_role ?? ''), 'role'),
        fact(t('gateway'), tValue('gateway', service.gateway), 'gateway'),
        fact(t('recovery_ready'), yesNo(service.recovery_ready === true), 'recovery-ready'),
        fact(t('mutation_available'), yesNo(service.mutation_available === true), 'mutation-available'),
        fact(t('active_publication'), publicationText(service.active_publication), 'publication'),
        fact(t('revisions'), revisionsText(service.revisions), 'revisions'),
        fact(t('trusted_authority'), authorityText(snapshot), 'trusted-authority'),
        fact(t('pending_operation'), pendingText(snapshot.pending), 'pending'),
        restoreNames.length > 0
          ? fact(t('restore_names'), restoreNames.map((entry) => `${entry.plan_id}: ${entry.previous_name}`).join(', '), 'restore-names')
          : null),
      ...catalogView(snapshot),
    );
  }
  section.replaceChildren(...body.filter(Boolean));
}

// Read again now and then, quietly, while the window is shown, so that a daemon that went away shows
// without a manual refresh. A closed (hidden) window reads nothing, so that it leaves the session alone.
const snapshotWatchInterval = 5000;

function watchSnapshot() {
  window.setInterval(() => {
    if (!document.hidden && state.snapshot.busy !== true) loadSnapshot({ quiet: true });
  }, snapshotWatchInterval);
}

async function loadSnapshot({ quiet = false } = {}) {
  state.snapshot = { ...state.snapshot, busy: true };
  if (!quiet) renderService();
  let answer = await call('desktop_snapshot');
  // The service changed while it was read: a fresh read gives one consistent view.
  for (let reread = 0; !answer.ok && failureCode(answer.failure) === 'READ_SNAPSHOT_CHANGED' && reread < snapshotRereads; reread += 1) {
    answer = await call('desktop_snapshot');
  }
  state.snapshot = answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure };
  renderService();
}

// Diagnostics.

// The log's problems that mean it writes no files: there is then no folder to open.
const logFolderMissing = new Set(['diagnostics_unavailable', 'path_unsafe', 'unsupported_platform']);

function renderDiagnostics() {
  const section = diagnosticsSection;
  const view = state.diagnostics;
  section.dataset.status = view.status;
  const body = [heading(t('diagnostics_heading'))];
  if (view.status === 'loading') body.push(el('p', { text: t('loading') }));
  if (view.status === 'failed') body.push(failureView(view.failure));
  if (view.status === 'ready') {
    const status = view.value ?? {};
    const settings = status.settings ?? {};
    const select = el('select', {
      id: 'diagnostic-level',
      disabled: state.diagnosticsBusy,
      onchange: (event) => setLevel(event.target.value),
    }, levels.map((level) => el('option', { value: level, selected: settings.level === level }, tValue('level', level))));
    body.push(
      el('dl', {},
        fact(t('diagnostic_level'), select, 'level'),
        fact(t('settings_revision'), String(settings.revision ?? 0), 'revision'),
        settings.error ? fact(t('diagnostic_problem'), String(settings.error), 'problem') : null),
      el('div', { class: 'actions' },
        el('button', {
          id: 'open-log-folder',
          type: 'button',
          disabled: status.logs_directory_available !== true || logFolderMissing.has(settings.error),
          onclick: openLogFolder,
        }, t('open_log_folder'))),
    );
  }
  if (state.diagnosticsFailure) body.push(failureView(state.diagnosticsFailure));
  section.replaceChildren(...body.filter(Boolean));
}

async function loadDiagnostics() {
  const answer = await call('diagnostic_status');
  state.diagnostics = answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure };
  renderDiagnostics();
}

async function setLevel(level) {
  const current = state.diagnostics.value?.settings;
  if (!current || current.level === level) return;
  state.diagnosticsBusy = true;
  renderDiagnostics();
  const answer = await call('set_diagnostic_level', { input: { expected_revision: current.revision, level } });
  state.diagnosticsBusy = false;
  state.diagnosticsFailure = answer.ok ? null : answer.failure;
  if (answer.ok) {
    state.diagnostics = { status: 'ready', value: answer.value };
    renderDiagnostics();
    return;
  }
  // A refused change leaves the settings as they were; show what holds now.
  await loadDiagnostics();
}

async function openLogFolder() {
  const answer = await call('open_diagnostic_directory');
  state.diagnosticsFailure = answer.ok ? null : answer.failure;
  renderDiagnostics();
}

// Confirmation dialog.

function renderConfirmation() {
  const entry = confirmations.current();
  if (entry === null) {
    confirmationLayer.hidden = true;
    confirmationLayer.replaceChildren();
    return;
  }
  const { request, answering, expired } = entry;
  const buttons = [];
  if (expired) {
    buttons.push(el('button', { id: 'confirmation-cancel', type: 'button', onclick: () => confirmations.dismiss() },
      request.cancel_label));
  } else {
    buttons.push(
      el('button', { id: 'confirmation-cancel', type: 'button', disabled: answering, onclick: () => confirmations.answer(false) },
        request.cancel_label),
      el('button', { id: 'confirmation-confirm', class: 'primary', type: 'button', disabled: answering,
        onclick: () => confirmations.answer(true) }, request.confirm_label),
    );
  }
  const close = expired
    ? null
    : el('button', { id: 'confirmation-close', class: 'close', type: 'button', 'aria-label': t('close'), title: t('close'),
      disabled: answering, onclick: () => confirmations.answer(false) }, '×');
  confirmationLayer.replaceChildren(
    el('div', {
      id: 'confirmation',
      class: 'dialog',
      role: 'dialog',
      'aria-modal': 'true',
      'aria-labelledby': 'confirmation-title',
      dataset: { confirmationId: request.confirmation_id, expired: String(expired) },
    },
    el('div', { class: 'dialog-heading' }, el('h2', { id: 'confirmation-title', text: request.title }), close),
    expired
      ? el('p', { id: 'confirmation-message', class: 'failure', text: t('confirmation_expired') })
      : el('p', { id: 'confirmation-message', class: 'message', text: request.message }),
    el('div', { class: 'actions' }, buttons)),
  );
  confirmationLayer.hidden = false;
}

// Start.

function renderAll() {
  renderTitleBar();
  renderStartup();
  renderService();
  renderDiagnostics();
  renderConfirmation();
}

function start() {
  if (!document.documentElement.lang) document.documentElement.lang = navigator.language || 'en';
  document.getElementById('root').replaceChildren(
    titleBar,
    el('main', { id: 'content' }, startupSection, serviceSection, diagnosticsSection),
    confirmationLayer,
  );
  attachTitleBar(titleBar, (failure) => {
    state.windowFailure = failure;
    renderTitleBar();
  });
  new MutationObserver(renderAll).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
  renderAll();
  loadStartup();
  loadDiagnostics();
  confirmations.start();
  document.documentElement.dataset.started = 'true';
}

start();
