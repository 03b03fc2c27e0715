// What an outside coding agent would get through the route being edited, as the daemon previews it: the
// figures of an available preview, or why none can be given, each in the page's own words. A value this page
// does not know yet reads as a general sentence rather than as the daemon's code.
import { Fragment } from 'preact';

import { recordOf, textOf } from '../../components/details-fold';
import { formatList, formatNumber } from '../../format';
import { type TextKey, t, tValue } from '../../texts';

export type PreviewAgent = 'claude' | 'codex' | 'dsh';

// `names`: the models the line is about, shown where the text holds `namesMark`.
export type PreviewLine = { label: TextKey; text: string; names?: string };

const namesMark = '\u0000';

type Names = (bindingId: unknown) => string;

// A value's own text under `prefix`, or the general text for one the page does not know.
function known(prefix: string, value: unknown, general: TextKey): string {
  const text = tValue(prefix, value);
  return text === String(value) ? t(general) : text;
}

const tokens = (value: unknown) => t('routing_tokens', { tokens: formatNumber(value) });

const listOfValues = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

// The lines of one preview. `names` turns a binding id into the model's name; `sharedWindow` is the window
// the options give for all candidates, which a narrowing limit states.
export function previewLines(agent: PreviewAgent, preview: unknown, names: Names, sharedWindow?: unknown): PreviewLine[] {
  const record = recordOf(preview);
  if (record === null) return [];
  const lines: PreviewLine[] = [];
  const available = record['state'] === 'available';
  lines.push({ label: 'routing_preview_state', text: t(available ? 'routing_preview_available' : 'routing_preview_unavailable') });
  if (!available) {
    if (agent === 'codex') {
      for (const issue of listOfValues(record['issues'])) {
        const kind = recordOf(issue)?.['kind'];
        const what = known('routing_codex_issue', kind, 'routing_preview_reason_other');
        const binding = recordOf(issue)?.['binding_id'];
        lines.push(
          textOf(binding) !== null
            ? { label: 'routing_preview_reason', text: t('routing_preview_for_model', { model: namesMark, text: what }), names: names(binding) }
            : { label: 'routing_preview_reason', text: what },
        );
      }
    } else {
      const text =
        agent === 'claude'
          ? known('routing_claude_reason', record['reason'], 'routing_claude_reason_general')
          : known('routing_dsh_reason', record['reason'], 'routing_preview_reason_other');
      lines.push({ label: 'routing_preview_reason', text });
    }
    return lines;
  }
  if (agent === 'dsh') lines.push({ label: 'routing_worker_protocol', text: tValue('routing_protocol', record['protocol']) });
  lines.push({ label: 'routing_preview_context_window', text: tokens(record['context_window']) });
  if (agent === 'claude') lines.push({ label: 'routing_preview_plan_window', text: tokens(record['plan_window']) });
  if (agent === 'dsh') lines.push({ label: 'routing_preview_output', text: tokens(record['max_output_tokens']) });
  if (agent !== 'codex') return lines;
  const images = listOfValues(record['input_modalities']).includes('image');
  lines.push({ label: 'routing_preview_input', text: t(images ? 'routing_codex_input_images' : 'routing_codex_input_text') });
  lines.push({ label: 'routing_preview_reasoning', text: known('routing_codex_reasoning', record['reasoning'], 'routing_preview_value_other') });
  for (const limit of listOfValues(record['limitations'])) {
    const kind = recordOf(limit)?.['kind'];
    const models = formatList(listOfValues(recordOf(limit)?.['binding_ids']).map(names));
    const window = tokens(sharedWindow ?? record['context_window']);
    const text =
      kind === 'context_window'
        ? t('routing_codex_limit_context_window', { models: namesMark, window })
        : kind === 'image_input'
          ? t('routing_codex_limit_image_input', { models: namesMark })
          : t('routing_preview_value_other');
    lines.push({ label: 'routing_preview_limit', text, names: models });
  }
  for (const limit of listOfValues(record['fixed_limits'])) {
    lines.push({ label: 'routing_preview_limit', text: known('routing_codex_fixed', limit, 'routing_preview_value_other') });
  }
  return lines;
}

export function CapabilityPreview(props: { agent: PreviewAgent; preview: unknown; names: Names; sharedWindow?: unknown }) {
  const lines = previewLines(props.agent, props.preview, props.names, props.sharedWindow);
  return (
    <dl class="capability-preview" data-agent={props.agent}>
      {lines.map((line, index) => (
        <div key={index}>
          <dt>{t(line.label)}</dt>
          <dd>
            {line.text.split(namesMark).map((part, at) => (
              <Fragment key={at}>
                {at > 0 ? <span data-supplied>{line.names}</span> : null}
                {part}
              </Fragment>
            ))}
          </dd>
        </div>
      ))}
    </dl>
  );
}
