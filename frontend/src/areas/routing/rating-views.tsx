// The plan editor's free suggestions and model ratings as views: each model by name with its overall,
// coding and tool scores in words, unknown scores as "—" with the reason.
import { Fragment, type ComponentChildren } from 'preact';

import { DetailsFold, recordOf, textOf } from '../../components/details-fold';
import { absent, formatNumber, readNumber } from '../../format';
import { t, tValue } from '../../texts';

type Members = Record<string, unknown>;

const members = recordOf;

function list(value: unknown): Members[] {
  return Array.isArray(value) ? value.flatMap((item) => (members(item) ? [members(item)!] : [])) : [];
}

const text = textOf;

// One score: "8.7", "8.7 (estimated)", or "—" with the reason there is none.
export function ratingText(value: unknown): { text: string; reason: string | null } {
  const rating = members(value);
  const state = rating?.['state'];
  const tenths = readNumber(rating?.['score_tenths']);
  if ((state === 'reference' || state === 'estimated') && tenths !== null) {
    const score = formatNumber(tenths / 10, 1);
    return { text: state === 'estimated' ? t('routing_rating_estimated', { score }) : score, reason: null };
  }
  const reason = text(rating?.['reason']);
  return { text: absent, reason: reason === null ? null : tValue('routing_rating_unknown', reason) };
}

export function RatingText({ value }: { value: unknown }) {
  const rating = ratingText(value);
  return (
    <span title={rating.reason ?? undefined}>
      {rating.text}
      {rating.reason !== null ? <small class="muted"> {rating.reason}</small> : null}
    </span>
  );
}

const aspects = ['overall', 'coding', 'tool'] as const;

function ScoreCells({ rating }: { rating: Members | null }) {
  return (
    <>
      {aspects.map((aspect) => (
        <td key={aspect}>{rating ? <RatingText value={rating[aspect]} /> : absent}</td>
      ))}
    </>
  );
}

// A row of a score table: the model's id and name, its rating, and what its Details fold shows, if any.
type ScoreRow = { id: string | null; name: string; rating: Members | null; details?: ComponentChildren };

// The one score table: a row per model, its name then its three scores, and below a row with Details that
// row's fold across the whole table, so that opening it leaves the columns as they are.
function ScoreTable({ rows, tableClass }: { rows: ScoreRow[]; tableClass: string }) {
  return (
    <table class={tableClass}>
      <thead>
        <tr>
          <th scope="col">{t('routing_column_model')}</th>
          <th scope="col">{t('routing_column_overall')}</th>
          <th scope="col">{t('routing_column_coding')}</th>
          <th scope="col">{t('routing_column_tool')}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row, index) => (
          <Fragment key={index}>
            <tr>
              <td data-id={row.id ?? undefined}>
                <span data-supplied>{row.name}</span>
              </td>
              <ScoreCells rating={row.rating} />
            </tr>
            {row.details !== undefined ? (
              <tr class="details-row">
                <td colSpan={1 + aspects.length}>{row.details}</td>
              </tr>
            ) : null}
          </Fragment>
        ))}
      </tbody>
    </table>
  );
}

type Candidates = readonly { binding_id: string; model_configuration_id?: string; display_name?: string | null }[];

// A model by the name the editor's candidates give it, found by its binding or its model id; its id where
// none has a name (a daemon that sends no name leaves nothing better to show).
function nameOf(candidates: Candidates, bindingId: string | null): string {
  if (bindingId === null) return absent;
  return candidates.find((candidate) => candidate.binding_id === bindingId)?.display_name ?? bindingId;
}

function modelNameOf(candidates: Candidates, modelId: string | null): string | null {
  if (modelId === null) return null;
  return (
    candidates.find((candidate) => candidate.model_configuration_id === modelId && candidate.display_name)?.display_name ??
    candidates.find((candidate) => candidate.binding_id === modelId && candidate.display_name)?.display_name ??
    modelId
  );
}

// A configuration the rating was asked or matched for, in words where it is a reasoning profile.
function configurationText(value: unknown): string | null {
  const configuration = members(value);
  const profile = text(configuration?.['profile']);
  return profile !== null ? tValue('routing_profile', profile) : text(configuration?.['kind']);
}

// The free suggestions: the suggested models with their ratings, then the ones not suggested with why.
export function FreeSuggestionsView({ value, candidates }: { value: unknown; candidates: Candidates }) {
  const record = members(value);
  const suggested = list(record?.['candidates']);
  const unavailable = Object.entries(members(record?.['unavailable']) ?? {});
  return (
    <div class="free-suggestions">
      {suggested.length === 0 ? <p class="muted">{t('routing_suggestions_none')}</p> : null}
      {suggested.length > 0 ? (
        <ScoreTable
          tableClass="data-table"
          rows={suggested.map((suggestion) => {
            const binding = text(members(suggestion['selection'])?.['binding_id']);
            return { id: binding, name: nameOf(candidates, binding), rating: members(suggestion['rating']) };
          })}
        />
      ) : null}
      {unavailable.length > 0 ? (
        <>
          <h5>{t('routing_suggestions_unavailable')}</h5>
          <ul>
            {unavailable.map(([name, reason]) => (
              <li key={name} data-id={name}>
                <span data-supplied>{nameOf(candidates, name)}</span>
                {t('routing_suggestion_separator')}
                {tValue('routing_suggestion_reason', reason)}
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </div>
  );
}

// The ratings the editor asked for: one row per answer, the model matched by its name, with the Details of
// the answer (what was asked for, the query).
export function RatingsView({ value, candidates = [] }: { value: unknown; candidates?: Candidates }) {
  const items = list(members(value)?.['items']);
  if (items.length === 0) return <p class="muted">{t('routing_ratings_empty')}</p>;
  const known = ['overall', 'coding', 'tool', 'requested_model', 'matched_model', 'requested_configuration', 'matched_configuration'];
  return (
    <ScoreTable
      tableClass="data-table ratings-table"
      rows={items.map((item) => {
        const rating = members(item['rating']);
        const requested = text(rating?.['requested_model']);
        const matched = text(rating?.['matched_model']);
        return {
          id: matched ?? requested,
          name: modelNameOf(candidates, matched ?? requested) ?? absent,
          rating,
          details: (
            <DetailsFold
              record={rating}
              known={known}
              lines={[
                [t('routing_rating_requested_model'), modelNameOf(candidates, requested)],
                [t('routing_rating_requested_configuration'), configurationText(rating?.['requested_configuration'])],
                [t('routing_rating_matched_configuration'), configurationText(rating?.['matched_configuration'])],
                [t('routing_rating_model_id'), matched ?? requested],
                [t('routing_rating_query'), text(item['query_id'])],
              ]}
            />
          ),
        };
      })}
    />
  );
}
