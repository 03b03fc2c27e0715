// The plan catalogue: every published plan with its draft, the drafts of new plans, renames and restored
// names, "Update references", and the agents' current models.
import { useState } from 'preact/hooks';

import { numberText } from '../../client/json';
import { agentModelAssociations, previewRename, previewRestoreName, refreshRouteReferences } from '../../client/routing';
import { CardHeading, FailureView } from '../../components/common';
import { ChangeText } from '../../components/operation-tracker';
import { useCommandView } from '../../components/use-command';
import { agentName } from '../../names';
import { navigate } from '../../router';
import { formatList } from '../../format';
import { currentLanguage, t } from '../../texts';
import { type DesktopSnapshot, PlanAlias, type SnapshotState } from '../service';
import { ChangeResult, usePlanChange } from './change-result';
import { type CatalogEntry, catalogEntries, selectionPlans } from './routing-rules';

// A new plan just published from its editor, which closes on the list: the plans the list held before, so
// that the list can tell the new one by its name once the catalogue has it.
export interface PublishedPlan {
  name: string;
  before: readonly string[];
}

let publishedPlan: PublishedPlan | null = null;

export function notePublishedPlan(published: PublishedPlan): void {
  publishedPlan = published;
}

function takePublishedPlan(): PublishedPlan | null {
  const published = publishedPlan;
  publishedPlan = null;
  return published;
}

// The list's line for the plan just published: under way until the catalogue lists it, then published.
function PublishedLine({ published, entries }: { published: PublishedPlan; entries: CatalogEntry[] }) {
  const listed = entries.some((entry) => entry.kind === 'plan' && entry.name === published.name && !published.before.includes(entry.id));
  return (
    <p id="plan-published" class="notice" role="status" data-published={listed ? 'done' : 'pending'}>
      <ChangeText change={{ text: listed ? 'routing_plan_published' : 'routing_plan_publishing', name: published.name }} />
    </p>
  );
}

// A published plan's state in words; a state this page does not know reads as published.
function planStateText(status: string | null) {
  return status === 'enabled' ? 'routing_enabled' : status === 'disabled' ? 'routing_disabled' : 'routing_published';
}

function PlanRow({ entry, previousName, reload }: { entry: CatalogEntry; previousName: string | null; reload: () => void }) {
  const [renaming, setRenaming] = useState(false);
  const [name, setName] = useState(entry.name);
  const change = usePlanChange();
  const language = currentLanguage();
  const editPath = entry.kind === 'plan' ? `/routing/edit/${encodeURIComponent(entry.id)}` : `/routing/draft/${encodeURIComponent(entry.id)}`;
  return (
    <li class="plan-entry" data-plan={entry.id} data-kind={entry.kind}>
      <div class="plan-heading">
        <strong class="plan-name" data-supplied>{entry.name}</strong>{' '}
        {entry.alias !== null ? (
          <>
            <PlanAlias alias={entry.alias} />
            <span class="muted" aria-hidden="true">{' · '}</span>
          </>
        ) : null}{' '}
        <small>
          {entry.kind === 'draft' ? t('routing_draft') : t(planStateText(entry.status), { revision: numberText(entry.revision) })}
          {entry.kind === 'plan' && entry.draftId !== null ? ` · ${t('routing_has_draft')}` : ''}
        </small>
      </div>
      <div class="actions">
        <button type="button" class="plan-edit" onClick={() => navigate(editPath)}>
          {t('routing_edit')}
        </button>
        {entry.kind === 'plan' ? (
          <>
            <button type="button" class="plan-rename" onClick={() => setRenaming(!renaming)}>
              {t('routing_rename')}
            </button>
            {previousName !== null ? (
              <button
                type="button"
                class="plan-restore"
                disabled={change.state.busy}
                onClick={() =>
                  void change.run(() => previewRestoreName({ plan_id: entry.id, language }), 'restore', { text: 'tracker_plan_restore_name', name: entry.name }, reload)
                }
              >
                {t('routing_restore_name', { name: previousName })}
              </button>
            ) : null}
            <button type="button" class="plan-quality" onClick={() => navigate(`/routing/plan/${encodeURIComponent(entry.id)}`)}>
              {t('routing_quality_trust')}
            </button>
          </>
        ) : null}
      </div>
      {renaming ? (
        <form
          class="rename-form"
          onSubmit={(event) => {
            event.preventDefault();
            void change.run(
              () => previewRename({ plan_id: entry.id, display_name: name.trim(), language }),
              'name',
              { text: 'tracker_plan_rename', name: entry.name },
              () => setRenaming(false),
            );
          }}
        >
          <label class="field">
            <span>{t('routing_rename_label')}</span>
            <input class="rename-input" maxLength={80} value={name} onInput={(event) => setName((event.currentTarget as HTMLInputElement).value)} />
          </label>
          <div class="actions">
            <button type="submit" class="rename-go primary" disabled={change.state.busy || name.trim() === '' || name.trim() === entry.name}>
              {t('routing_rename_preview')}
            </button>
            <button
              type="button"
              class="rename-cancel"
              onClick={() => {
                setRenaming(false);
                setName(entry.name);
              }}
            >
              {t('cancel')}
            </button>
          </div>
        </form>
      ) : null}
      <ChangeResult state={change.state} field="name" />
      <ChangeResult state={change.state} field="restore" />
      <ChangeResult state={change.state} field="form" />
    </li>
  );
}

function AgentMapping({ names }: { names: Map<string, string> }) {
  const { view } = useCommandView(agentModelAssociations);
  return (
    <section id="agent-mapping" class="card">
      <CardHeading text={t('routing_agent_mapping')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' ? (
        <>
          <ul>
            {view.value.agents.map((agent) => (
              <li key={agent.agent_id}>
                <strong data-supplied data-id={agent.agent_id}>{agentName(agent.agent_id)}</strong>{' '}
                {selectionPlans(agent.current_selection).length === 0 ? (
                  <span class="muted">{t('routing_no_selection')}</span>
                ) : (
                  <span data-supplied>{formatList(selectionPlans(agent.current_selection).map((id) => names.get(id) ?? id))}</span>
                )}
              </li>
            ))}
          </ul>
          {!view.value.complete ? <p class="muted">{t('routing_mapping_incomplete')}</p> : null}
          <p>
            <a href="/agents" onClick={(event) => {
              event.preventDefault();
              navigate('/agents');
            }}>
              {t('routing_change_in_agents')}
            </a>
          </p>
        </>
      ) : null}
    </section>
  );
}

// The earlier name a plan can take back: none when it is the name the plan has now (a publication under the
// same name leaves the daemon's record of it behind).
export function restorableName(previous: string | undefined, current: string): string | null {
  return previous === undefined || previous === current ? null : previous;
}

export function PlanCatalog({ snapshot }: { snapshot: SnapshotState }) {
  const references = usePlanChange();
  const view = snapshot.view;
  const value: DesktopSnapshot | null = view.status === 'ready' ? view.value : null;
  const entries = value ? catalogEntries(value.catalog) : [];
  const previous = new Map((value?.restore_names ?? []).map((entry) => [entry.plan_id, entry.previous_name]));
  const [published] = useState(takePublishedPlan);
  return (
    <>
      <section id="plan-catalog" class="card">
        <CardHeading text={t('routing_plans')}>
          <button id="plan-new" type="button" class="primary" onClick={() => navigate('/routing/new')}>
            {t('routing_new_plan')}
          </button>
        </CardHeading>
        {published !== null ? <PublishedLine published={published} entries={entries} /> : null}
        {view.status === 'loading' ? <p>{t('loading')}</p> : null}
        {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
        {value?.catalog_error ? (
          <div id="routing-catalog-error">
            <p class="failure">{t('routing_catalog_error')}</p>
            <FailureView failure={value.catalog_error} />
          </div>
        ) : null}
        {value !== null && entries.length === 0 && !value.catalog_error ? <p class="muted">{t('routing_no_plans')}</p> : null}
        <ul id="plan-list" class="plan-list">
          {entries.map((entry) => (
            <PlanRow key={`${entry.kind}:${entry.id}`} entry={entry} previousName={restorableName(previous.get(entry.id), entry.name)} reload={snapshot.reload} />
          ))}
        </ul>
        <div class="actions">
          <button
            id="update-references"
            type="button"
            disabled={references.state.busy}
            onClick={() => void references.run(() => refreshRouteReferences(currentLanguage()), 'form', { text: 'tracker_route_references' })}
          >
            {t('routing_update_references')}
          </button>
        </div>
        <ChangeResult state={references.state} field="form" />
      </section>
      <AgentMapping names={new Map(entries.map((entry) => [entry.id, entry.name]))} />
    </>
  );
}
