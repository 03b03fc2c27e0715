// One plan's quality samples and trust as tables, headed by the plan's name, each with an empty state;
// members of a row the page has no column for go under that row's Details.
import type { ComponentChildren } from 'preact';

import { observationRead, readRequest } from '../../client/sessions';
import { CardHeading, FailureView } from '../../components/common';
import { DetailsFold, recordOf } from '../../components/details-fold';
import { useCommandView } from '../../components/use-command';
import { absent, formatDateTime, formatNumber, formatPercent } from '../../format';
import { type PlanNames, planName } from '../../names';
import { navigate } from '../../router';
import { type TextKey, t } from '../../texts';
import { RatingText } from './rating-views';

export const qualityQuery = (planId: string) =>
  readRequest('plan_quality', { competence: null, plan_id: planId, unrated_only: false, limit: 50 });

export const trustQuery = (planId: string) => readRequest('plan_trust', { plan_id: planId, revision: 'active', group_by: 'model' });

type Members = Record<string, unknown>;

const members = recordOf;

// A column: the label, the members it reads (the first present one is shown), and how it is shown.
interface Column {
  label: TextKey;
  names: readonly string[];
  show: (value: unknown) => ComponentChildren;
}

const supplied = (value: unknown) => <span data-supplied>{typeof value === 'string' ? value : formatNumber(value)}</span>;

const columns: readonly Column[] = [
  { label: 'routing_column_model', names: ['native_model', 'model', 'model_configuration_id', 'binding_id'], show: supplied },
  { label: 'routing_column_branch', names: ['branch_name', 'branch_id'], show: supplied },
  { label: 'routing_column_executor', names: ['executor'], show: supplied },
  { label: 'routing_column_competence', names: ['competence'], show: supplied },
  { label: 'routing_column_score', names: ['score', 'score_tenths'], show: (value) => (members(value) ? <RatingText value={value} /> : formatNumber(value)) },
  { label: 'routing_column_samples', names: ['samples', 'sample_count', 'count'], show: (value) => formatNumber(value) },
  { label: 'routing_column_trust', names: ['trust', 'trust_ratio', 'success_ratio'], show: (value) => formatPercent(value) },
  { label: 'routing_column_recorded', names: ['recorded_at_ms', 'at_ms', 'observed_at_ms'], show: (value) => formatDateTime(value) },
];

// The rows of an answer: its "items" (or "rows", "groups", "samples").
export function answerRows(value: unknown): Members[] {
  const record = members(value);
  const list = record?.['items'] ?? record?.['rows'] ?? record?.['groups'] ?? record?.['samples'] ?? (Array.isArray(value) ? value : []);
  return Array.isArray(list) ? list.flatMap((item) => (members(item) ? [members(item)!] : [])) : [];
}

function present(row: Members, column: Column): string | undefined {
  return column.names.find((name) => row[name] !== undefined && row[name] !== null);
}

export function RowsTable({ rows, empty }: { rows: readonly Members[]; empty: string }) {
  if (rows.length === 0) return <p class="muted" data-empty>{empty}</p>;
  const shown = columns.filter((column) => rows.some((row) => present(row, column) !== undefined));
  const known = shown.flatMap((column) => column.names);
  return (
    <div class="table-scroll">
      <table class="data-table">
        <thead>
          <tr>
            {shown.map((column) => (
              <th key={column.label} scope="col">
                {t(column.label)}
              </th>
            ))}
            <th scope="col" />
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={index}>
              {shown.map((column) => {
                const name = present(row, column);
                return <td key={column.label}>{name === undefined ? absent : column.show(row[name])}</td>;
              })}
              <td>
                <DetailsFold record={row} known={known} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ReadSection(props: { id: string; heading: string; empty: string; read: () => ReturnType<typeof observationRead> }) {
  const { id, heading, empty, read } = props;
  const { view } = useCommandView(read);
  return (
    <section id={id} class="card">
      <CardHeading text={heading} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' ? (
        <>
          <RowsTable rows={answerRows(view.value)} empty={empty} />
          <DetailsFold record={view.value} known={['items', 'rows', 'groups', 'samples', 'next_cursor']} />
        </>
      ) : null}
    </section>
  );
}

export function PlanViews({ planId, plans }: { planId: string; plans: PlanNames }) {
  return (
    <>
      <p>
        <a href="/routing" onClick={(event) => {
          event.preventDefault();
          navigate('/routing');
        }}>
          {t('routing_back')}
        </a>
      </p>
      <h2 id="plan-views-heading">
        <span data-supplied>{planName(plans, planId)}</span>
      </h2>
      <ReadSection id="plan-quality" heading={t('routing_quality')} empty={t('routing_quality_empty')} read={() => observationRead(qualityQuery(planId))} />
      <ReadSection id="plan-trust" heading={t('routing_trust')} empty={t('routing_trust_empty')} read={() => observationRead(trustQuery(planId))} />
      <DetailsFold lines={[[t('routing_plan_id'), planId]]} />
    </>
  );
}
