// The list of recorded sessions, newest first as the daemon orders them, with a keyword search and
// "Load more" while the daemon has another page.
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';

import type { Json } from '../../client/json';
import { observationRead, readRequest, requestListQuery } from '../../client/sessions';
import { FailureView } from '../../components/common';
import { WindowedList } from '../../components/windowed-list';
import { navigate } from '../../router';
import { formatDateTime, prepareDateTimes } from '../../format';
import { type ModelNames, type PlanNames, agentName, planName, sessionName, useModelNames } from '../../names';
import { t } from '../../texts';
import { takeFirstPageRead } from './first-page';
import { outcomeText } from './session-views';
import {
  type SessionRow,
  carrySession,
  listWindow,
  nextCursor,
  onceEach,
  replyRows,
  sessionRows,
  sessionsPage,
  takeListNotice,
} from './sessions-rules';

// The agent and plan of a row by name, in one text so that a long list stays quick to draw; the model
// follows on its own.
function rowNames(agent: string | null, plan: string | null, plans: PlanNames): string {
  const names = [agent !== null ? agentName(agent) : null, plan !== null ? planName(plans, plan) : null];
  return names.filter((name) => name !== null).join(' · ');
}

// The ids behind those names, kept in a data attribute for support and tests, out of the user's sight.
function rowIds(agent: string | null, plan: string | null): string | undefined {
  const ids = [agent, plan].filter((id) => id !== null);
  return ids.length > 0 ? ids.join(' · ') : undefined;
}

const separator = (before: string | null) => (before !== null ? ' · ' : '');

// A click on a row's link opens the session in the page, with what the row knew of it. One handler on the
// list serves every row, so that drawing a long list adds no listener per row.
function opener(rows: readonly SessionRow[]) {
  return (event: MouseEvent) => {
    const link = (event.target as Element | null)?.closest('a.session-link');
    const path = link?.getAttribute('href');
    if (!path) return;
    event.preventDefault();
    const id = link?.closest('li')?.getAttribute('data-session');
    const row = rows.find((each) => each.id === id);
    if (row !== undefined) carrySession(row);
    navigate(path);
  };
}

// A row's content, made by a plain function rather than a component of its own: a long list draws many at
// once, most of them on the code's first run, and each component would add its own instance and diff step.
// The parts after the names are one text where they are only text; the model is shown as ModelName shows it.
function sessionLine(row: SessionRow, plans: PlanNames, models: ModelNames) {
  // Each part is read once: a row read from a reply makes its parts when first asked for.
  const { id, title, agent, plan, model, outcome: ended, when: at } = row;
  const name = model !== null ? models.get(model) : undefined;
  const outcome = ended !== null ? outcomeText(ended) : null;
  const outcomeLead = ended !== null ? separator(agent ?? plan ?? model) : '';
  const when = at !== null ? `${separator(agent ?? plan ?? model ?? ended)}${formatDateTime(at)}` : '';
  // What follows the model: the outcome and the time, as one text unless the outcome is the daemon's own word.
  const tail = outcome === null || typeof outcome === 'string' ? `${outcomeLead}${outcome ?? ''}${when}` : [outcomeLead, outcome, when];
  return [
    <a href={`/sessions/${encodeURIComponent(id)}`} class="session-link">
      {title !== null ? <strong data-supplied>{title}</strong> : <strong>{sessionName(null, at)}</strong>}
    </a>,
    ' ',
    <small class="muted">
      {agent !== null || plan !== null ? <span data-supplied data-id={rowIds(agent, plan)}>{rowNames(agent, plan, plans)}</span> : null}
      {model !== null ? separator(agent ?? plan) : null}
      {model !== null ? (
        name !== undefined ? (
          <span data-supplied data-id={model}>
            {name}
          </span>
        ) : (
          <code data-supplied>{model}</code>
        )
      ) : null}
      {tail}
    </small>,
  ];
}

const sessionKey = (row: SessionRow) => row.id;
const sessionAttributes = (row: SessionRow) => ({ 'data-session': row.id });

// The rows alone, so that their drawing can be measured. Only the rows in view are drawn (a short list's
// others once its first frame is drawn): a row is one line of text at most widths and two at the
// narrowest, measured once drawn.
export function SessionRows({ rows, plans = new Map(), models = new Map() }: { rows: readonly SessionRow[]; plans?: PlanNames; models?: ModelNames }) {
  return (
    <WindowedList
      items={rows}
      keyOf={sessionKey}
      rowAttributes={sessionAttributes}
      estimatedHeight={38}
      wholeAfterFirstFrame
      row={(row) => sessionLine(row, plans, models)}
      list={{ id: 'session-list', class: 'session-list', onClick: opener(rows) }}
    />
  );
}

export function SessionList({ plans }: { plans: PlanNames }) {
  const [keyword, setKeyword] = useState('');
  const [searched, setSearched] = useState('');
  const [rows, setRows] = useState<SessionRow[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<unknown>(null);
  const latest = useRef(0);
  // The identifiers of the rows shown: the rows of another page are read against them, so that Load more
  // costs what the page brings, not the length of the list. A first page's rows are drawn before they are
  // gathered: once drawn (or when the next page comes first) they are, and a session the reply listed
  // twice is then shown once.
  const shownIds = useRef(new Set<string>());
  const unchecked = useRef<SessionRow[] | null>(null);
  const checkShown = () => {
    const drawn = unchecked.current;
    if (drawn === null) return;
    unchecked.current = null;
    const checked = onceEach(drawn);
    shownIds.current = checked.ids;
    if (checked.rows !== drawn) setRows((shown) => (shown === drawn ? [...checked.rows] : shown));
  };
  const [notice] = useState(takeListNotice);
  // The models the rows name, each once: read again only when the rows change, not at each drawing. Rows
  // next to each other mostly name the same model, which is then added once.
  const named = useMemo(() => {
    const models = new Set<string | null>();
    let last: string | null | undefined;
    for (let index = 0; index < rows.length; index += 1) {
      const model = rows[index].model;
      if (model === last) continue;
      last = model;
      models.add(last);
    }
    return [...models];
  }, [rows]);
  const models = useModelNames(named);

  const load = async (word: string, from: string | null) => {
    latest.current += 1;
    const mine = latest.current;
    setLoading(true);
    const moved = word === '' && from === null ? takeFirstPageRead() : null;
    const span = listWindow(Date.now());
    const request =
      word === ''
        ? readRequest('sessions', requestListQuery(span, { limit: sessionsPage, cursor: from }))
        : readRequest('session_search', {
            agent_id: null,
            plan_id: null,
            native_model: null,
            outcome: null,
            only_model_switch: false,
            ...span,
            session_id: null,
            keyword: word,
            limit: sessionsPage,
            cursor: from,
          });
    const reading = moved ?? observationRead(request);
    // While the daemon answers, the time format of the rows is made: its first making takes much of the
    // time a first drawing of the rows would.
    prepareDateTimes();
    const answer = await reading;
    if (mine !== latest.current) return;
    setLoading(false);
    if (!answer.ok) {
      setFailure(answer.failure);
      return;
    }
    setFailure(null);
    const data: Json = answer.value;
    if (from === null) {
      const found = replyRows(data);
      unchecked.current = found;
      shownIds.current = new Set();
      setRows(found);
      // A task queued from a frame's callback runs once that frame was drawn.
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (unchecked.current === found) checkShown();
        }),
      );
    } else {
      checkShown();
      const found = sessionRows(data, shownIds.current);
      setRows((shown) => (found.length > 0 ? shown.concat(found) : shown));
    }
    setCursor(nextCursor(data));
  };

  // The first read starts as soon as the list is drawn: an ordinary effect would wait for the next frame
  // first, which is most of the time the area takes to show its rows.
  useLayoutEffect(() => {
    void load('', null);
    return () => {
      latest.current += 1;
      unchecked.current = null;
    };
  }, []);

  const search = (event: Event) => {
    event.preventDefault();
    const word = keyword.trim();
    setSearched(word);
    void load(word, null);
  };

  return (
    <section id="sessions" class="card">
      {notice !== null && notice !== 'cancelled' ? (
        <p id="delete-result" class="notice" role="status">
          {t(notice === 'deleted' ? 'sessions_deleted' : 'sessions_hidden_until_cleanup')}
        </p>
      ) : null}
      <form class="search" onSubmit={search}>
        <input
          id="session-search"
          type="search"
          maxLength={256}
          placeholder={t('sessions_search_placeholder')}
          value={keyword}
          onInput={(event) => setKeyword((event.currentTarget as HTMLInputElement).value)}
        />
        <button id="session-search-go" type="submit">
          {t('sessions_search')}
        </button>
      </form>
      {failure !== null ? <FailureView failure={failure} /> : null}
      {!loading && failure === null && rows.length === 0 ? (
        <p id="sessions-empty" class="muted">{searched === '' ? t('sessions_empty') : t('sessions_no_match')}</p>
      ) : null}
      <SessionRows rows={rows} plans={plans} models={models} />
      {loading ? <p>{t('loading')}</p> : null}
      {cursor !== null && !loading ? (
        <button id="sessions-more" type="button" onClick={() => void load(searched, cursor)}>
          {t('sessions_load_more')}
        </button>
      ) : null}
    </section>
  );
}
