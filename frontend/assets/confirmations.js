// In-page confirmations. The desktop holds a change until the user answers here; the page learns of a
// request by asking for the oldest pending one every 750 ms and answers it by its id.
import { call } from './commands.js';

export const confirmationEvent = 'norvane-web-confirmation';
export const pollInterval = 750;

const schema = 'norvane.web-confirmation/v1';
const members = ['schema', 'confirmation_id', 'title', 'message', 'confirm_label', 'cancel_label'];
const idShape = /^confirmation\/[0-9a-f]{64}$/;

// Lengths are counted as the page counts them, in UTF-16 code units.
const textOfLength = (value, longest) => typeof value === 'string' && value.length >= 1 && value.length <= longest;

// Only a request of exactly the known shape is shown; anything else is left to time out on the desktop.
export function isAcceptableRequest(value) {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const keys = Object.keys(value);
  if (keys.length !== members.length || !members.every((name) => Object.hasOwn(value, name))) return false;
  return (
    value.schema === schema &&
    typeof value.confirmation_id === 'string' &&
    idShape.test(value.confirmation_id) &&
    textOfLength(value.title, 256) &&
    textOfLength(value.message, 16384) &&
    textOfLength(value.confirm_label, 256) &&
    textOfLength(value.cancel_label, 256)
  );
}

export class Confirmations {
  // `changed` is called whenever the request in front, or its state, changes.
  constructor(changed) {
    this.changed = changed;
    this.held = [];
    // Every id ever taken: a request already answered or dismissed is not shown again when a snapshot
    // that was under way while it was answered still carries it.
    this.taken = new Set();
    this.asking = false;
    this.timer = null;
  }

  // The request shown: { request, answering, expired }, or null.
  current() {
    return this.held[0] ?? null;
  }

  start() {
    window.addEventListener(confirmationEvent, (event) => this.offer(event.detail));
    this.ask();
    this.timer = window.setInterval(() => this.ask(), pollInterval);
  }

  async ask() {
    if (this.asking) return;
    this.asking = true;
    try {
      const answer = await call('web_confirmation_snapshot');
      if (answer.ok) this.offer(answer.value);
    } finally {
      this.asking = false;
    }
  }

  offer(value) {
    if (!isAcceptableRequest(value) || this.taken.has(value.confirmation_id)) return;
    this.taken.add(value.confirmation_id);
    this.held.push({ request: value, answering: false, expired: false });
    if (this.held.length === 1) this.changed();
  }

  async answer(accepted) {
    const entry = this.current();
    if (entry === null || entry.answering || entry.expired) return;
    entry.answering = true;
    this.changed();
    const result = await call('resolve_web_confirmation', {
      input: { confirmation_id: entry.request.confirmation_id, accepted },
    });
    entry.answering = false;
    if (result.ok) this.drop(entry);
    else entry.expired = true;
    this.changed();
  }

  // Closes an expired request without answering it again.
  dismiss() {
    const entry = this.current();
    if (entry === null || !entry.expired) return;
    this.drop(entry);
    this.changed();
  }

  drop(entry) {
    this.held = this.held.filter((held) => held !== entry);
  }
}
