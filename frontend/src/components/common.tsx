// Small pieces every area uses. Every text goes in as a text node: what the desktop or the daemon
// answers is shown exactly as written and never becomes part of the page's markup.
import type { ComponentChildren } from 'preact';

import { failureDetail } from '../client/failure';
import { serviceOutage } from '../client/service-health';
import { useCodeWords } from '../code-words';
import { codeText, failureMessage, shellRefusal } from '../failure-messages';
import { useServiceBackSince } from './use-service-outage';
import { type TextKey, currentLanguage, messageTables, t, tValue } from '../texts';

// A term and its description, for the fact lists of each section.
// `supplied` marks a description that shows the program's or the daemon's own text.
export function Fact(props: { term: string; name?: string; supplied?: boolean; children: ComponentChildren }) {
  const { term, name, supplied, children } = props;
  return (
    <>
      <dt>{term}</dt>
      <dd data-fact={name} data-supplied={supplied ? '' : undefined}>
        {children}
      </dd>
    </>
  );
}

// A code for support, folded away under "Details" after the sentence that says what it means: the reader
// meets words, and support can still ask for the code. `label` names what it is (a code, unless told).
export function CodeFold({ code, label }: { code: string; label?: string }) {
  return (
    <details class="details-fold code-fold">
      <summary>{t('views_details')}</summary>
      <span class="code-fold-entry">
        {label ?? t('failure_code_label')} <code class="failure-code">{code}</code>
      </span>
    </details>
  );
}

// A failed command: the text for its kind, with its code in a Details fold after it, and the whole failure
// kept in the element's data for whoever needs the detail. A read that failed for want of the local service waits
// quietly: the service banner says once, for every area, what happened and what to do.
// A failure for want of the service is gone once the service answers again.
// `featureOff` names the feature a refusal for a feature not turned on is about, in a sentence of its own.
// The failure's words are shown once the codes' words came.
export function FailureView({ failure, change = false, featureOff }: { failure: unknown; change?: boolean; featureOff?: TextKey }) {
  const wordsCame = useCodeWords();
  if (useServiceBackSince(failure, serviceOutage(failure))) return null;
  const said = failureMessage(failure, change);
  const message = featureOff !== undefined && said.code === 'FEATURE_NOT_ENABLED' ? { ...said, text: t(featureOff) } : said;
  const detail = failureDetail(failure);
  if (!change && serviceOutage(failure) !== null) {
    return (
      <p class="muted service-wait" data-code={message.code ?? ''} data-kind="service_wait" data-detail={detail}>
        {t('service_wait')}
      </p>
    );
  }
  if (!wordsCame) return null;
  return (
    <p class="failure" data-code={message.code ?? ''} data-kind={message.kind} data-detail={detail}>
      {message.text}
      {message.code !== null ? <CodeFold code={message.code} /> : null}
      {message.kind === 'page_fault' && message.code === null ? <RefusalFold failure={failure} /> : null}
    </p>
  );
}

// What the desktop turned down and why, under "Details": the command, the reason in words and the desktop's
// own text for support; for a failure that is no refusal of the desktop's, only its text.
function RefusalFold({ failure }: { failure: unknown }) {
  const refusal = shellRefusal(failure);
  const said = refusal?.said ?? failureDetail(failure);
  const reason =
    refusal === null
      ? null
      : refusal.reason === 'arguments'
        ? refusal.key !== null
          ? t('failure_refused_arguments', { key: refusal.key })
          : t('failure_refused_arguments_unnamed')
        : tValue('failure_refused', refusal.reason);
  return (
    <details class="details-fold code-fold" data-refusal={refusal?.reason ?? ''}>
      <summary>{t('views_details')}</summary>
      <dl class="details-list">
        {refusal?.command ? (
          <div class="details-entry">
            <dt>{t('failure_refused_command')}</dt>
            <dd>
              <code data-supplied data-refused-command>
                {refusal.command}
              </code>
            </dd>
          </div>
        ) : null}
        {reason !== null ? (
          <div class="details-entry">
            <dt>{t('failure_refused_reason')}</dt>
            <dd data-refused-reason>{reason}</dd>
          </div>
        ) : null}
        {said !== '' ? (
          <div class="details-entry">
            <dt>{t('failure_refused_said')}</dt>
            <dd>
              <code data-supplied>{said}</code>
            </dd>
          </div>
        ) : null}
      </dl>
    </details>
  );
}

// A code the program sent as a finding rather than a failure: its sentence (or `unknown` where the page
// has none), with the code once, in the Details fold after it; both once the codes' words came.
export function CodeText({ code, unknown }: { code: string; unknown?: string }) {
  if (!useCodeWords()) return null;
  return (
    <>
      <span data-code-text={code}>{codeText(code) ?? unknown ?? t('failure_unknown_code')}</span>
      <CodeFold code={code} />
    </>
  );
}

// Why something is in its state, as the program said it: the page's words for a reason it knows; a reason
// it does not know reads as a reason the page cannot describe, with the code in the Details fold, or as the
// program's own words when it is not a code.
export function ReasonText({ reason }: { reason: string }) {
  const key = `codes_reason_${reason}`;
  const table = messageTables[currentLanguage()] as Record<string, string>;
  if (Object.hasOwn(table, key)) return <span data-reason={reason}>{table[key]}</span>;
  if (/^[A-Za-z0-9_.-]+$/.test(reason)) {
    return (
      <span data-reason={reason}>
        {t('reason_unknown_code')}
        <CodeFold code={reason} />
      </span>
    );
  }
  return <span data-supplied>{reason}</span>;
}

export function CardHeading({ text, children }: { text: string; children?: ComponentChildren }) {
  return (
    <div class="card-heading">
      <h2>{text}</h2>
      {children}
    </div>
  );
}

export const yesNo = (value: boolean) => (value ? t('yes') : t('no'));
