// The models area's sources page: every saved compute source with its state, models and keys, and the
// controls its `actions` offer; adding an API connection and a source's own page open under it
// ("/models/sources/new", "/models/sources/<id>").
import { useRef, useState } from 'preact/hooks';

import { numberText } from '../../client/json';
import {
  type ComputeManagementSnapshot,
  type ComputeSource,
  applyComputeSave,
  computeManagementSnapshot,
  previewComputeSave,
} from '../../client/models';
import { CardHeading, FailureView } from '../../components/common';
import { navigate, useSubpath } from '../../router';
import { formatList } from '../../format';
import { t } from '../../texts';
import type { AreaProps } from '../area-props';
import { AddConnectionPage } from './add-connection';
import { SubscriptionProxySection } from './proxy';
import { type SavedSource, type SourceEdit, sourceActions, sourceChange, sourceEditChange, sourceEditRemoval, takeSavedSource } from './changes';
import { useRead } from './read';
import { displayNameLimit, displayNameUsable } from './rules';
import { SaveFlow, sourceResourceNames } from './save-flow';
import { sourceEditWords } from './change-words';
import { SourceDetailPage } from './source-detail';
import { ValueText } from './value-text';

export function SourcesPage(_props: AreaProps) {
  const subpath = useSubpath();
  const page = subpath[0] === 'sources' ? subpath[1] : undefined;
  if (page === 'new') return <AddConnectionPage />;
  if (page !== undefined) return <SourceDetailPage sourceId={decodeURIComponent(page)} />;
  return <SourceList />;
}

function SourceList() {
  const snapshot = useRead(() => computeManagementSnapshot(), []);
  const [saved, setSaved] = useState(takeSavedSource);
  // The note about the source just saved stays until another change is made, or until that source, once
  // listed, is gone from the list. A list that does not show it yet keeps the note: the save went through.
  const listedOnce = useRef(false);
  const listedNow =
    saved !== null && snapshot.state.kind === 'ready' && savedSourceOf(snapshot.state.value, saved) !== undefined;
  if (listedNow) listedOnce.current = true;
  const savedListed = saved !== null && (listedNow || !listedOnce.current);
  const changed = () => {
    setSaved(null);
    snapshot.reload();
  };
  return (
    <div class="sources">
      {saved !== null && savedListed ? (
        <p id="sources-saved" class="notice" role="status" data-saved="saved">
          {t('models_source_saved')}
          <strong data-supplied>{saved.name}</strong>
        </p>
      ) : null}
      <section class="card" id="sources">
        <CardHeading text={t('models_sources_heading')}>
          <button type="button" class="primary" data-action="add-connection" onClick={() => navigate('/models/sources/new')}>
            {t('models_add_connection')}
          </button>
          <button type="button" data-action="refresh-sources" onClick={snapshot.reload}>
            {t('refresh')}
          </button>
        </CardHeading>
        {snapshot.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
        {snapshot.state.kind === 'failed' ? <FailureView failure={snapshot.state.failure} /> : null}
        {snapshot.state.kind === 'ready' ? <SourceCards snapshot={snapshot.state.value} reload={changed} saved={saved} /> : null}
      </section>
      <SubscriptionProxySection />
    </div>
  );
}

// The source just saved, by the id its save named, else by its name.
function savedSourceOf(snapshot: ComputeManagementSnapshot, saved: SavedSource): ComputeSource | undefined {
  return (
    snapshot.sources.find((source) => source.source_id === saved.sourceId) ??
    snapshot.sources.find((source) => source.display_name === saved.name)
  );
}

function SourceCards({ snapshot, reload, saved }: { snapshot: ComputeManagementSnapshot; reload: () => void; saved: SavedSource | null }) {
  const savedOne = saved === null ? undefined : savedSourceOf(snapshot, saved);
  if (snapshot.sources.length === 0) return <p id="sources-empty">{t('models_sources_empty')}</p>;
  return (
    <ul class="source-list">
      {/* A card starts over on its source's new revision, so the next change to it begins afresh. */}
      {snapshot.sources.map((source) => (
        <SourceCard key={`${source.source_id}/${numberText(source.revision)}`} snapshot={snapshot} source={source} reload={reload} justSaved={source === savedOne} />
      ))}
    </ul>
  );
}

function SourceCard(props: { snapshot: ComputeManagementSnapshot; source: ComputeSource; reload: () => void; justSaved: boolean }) {
  const { snapshot, source, reload, justSaved } = props;
  const [edit, setEdit] = useState<SourceEdit | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const actions = sourceActions(source);
  const models = source.models ?? [];
  const keys = Array.isArray(source['keys']) ? (source['keys'] as unknown[]) : [];
  const open = () => navigate(`/models/sources/${encodeURIComponent(source.source_id)}`);
  const onAction = (action: string) => {
    switch (action) {
      case 'rename':
        return setRenaming(source.display_name);
      case 'delete':
      case 'enable':
      case 'disable':
        return setEdit({ kind: action });
      case 'reauthorize':
        return navigate('/models/subscriptions');
      default:
        return open();
    }
  };
  return (
    <li class="source" data-source={source.source_id} data-state={source.state ?? ''} data-just-saved={justSaved ? '' : undefined}>
      <div class="source-heading">
        <a
          href={`/models/sources/${encodeURIComponent(source.source_id)}`}
          onClick={(event) => {
            event.preventDefault();
            open();
          }}
        >
          <strong data-supplied>{source.display_name}</strong>
        </a>{' '}
        <span class="chip" data-fact="state">
          <ValueText prefix="models_state" value={source.state ?? 'unknown'} />
        </span>{' '}
        <span class="chip"><ValueText prefix="models_access" value={source.connection_identity?.access_kind ?? 'unknown'} /></span>
      </div>
      <p class="source-facts">
        {t('models_source_counts', {
          ready: numberText(source['ready_model_count'] ?? 0),
          models: String(models.length),
          keys: String(keys.length),
        })}
      </p>
      {models.length > 0 ? (
        <p class="source-models" data-supplied>
          {formatList(models.map((model) => model.display_name))}
        </p>
      ) : null}
      <div class="actions source-actions">
        {actions.map((action) => (
          <button type="button" key={action} data-action={action} onClick={() => onAction(action)}>
            <ValueText prefix="models_action" value={action} />
          </button>
        ))}
      </div>
      {renaming !== null ? (
        <form
          class="rename actions"
          onSubmit={(event) => {
            event.preventDefault();
            if (!displayNameUsable(renaming) || renaming === source.display_name) return;
            setEdit({ kind: 'rename', name: renaming });
            setRenaming(null);
          }}
        >
          <input
            class="rename-field"
            value={renaming}
            maxLength={displayNameLimit}
            aria-label={t('models_display_name')}
            onInput={(event) => setRenaming((event.currentTarget as HTMLInputElement).value)}
          />
          <button type="submit" data-action="preview-rename" disabled={!displayNameUsable(renaming) || renaming === source.display_name}>
            {t('models_preview_change')}
          </button>
          <button type="button" onClick={() => setRenaming(null)}>
            {t('cancel')}
          </button>
        </form>
      ) : null}
      {edit !== null ? (
        <SaveFlow
          change={sourceEditChange(source, edit)}
          names={sourceResourceNames(source)}
          words={sourceEditWords(source.display_name, edit)}
          removal={sourceEditRemoval(edit)}
          makePreview={() => previewComputeSave(sourceChange(snapshot, source, edit))}
          apply={applyComputeSave}
          onDone={() => reload()}
          onCancel={() => setEdit(null)}
        />
      ) : null}
    </li>
  );
}
