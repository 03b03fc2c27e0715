// In-page confirmations. The desktop holds a change until the user answers here; the page learns of a
// request by asking for the oldest pending one every 750 ms and answers it by its id.
import { call } from './client/call';
import { type CallMark, inBackground, markChangeAsked, markChangeSent, newestCall } from './client/in-flight';

export const confirmationEvent = 'norvane-web-confirmation';
export const pollInterval = 750;

const schema = 'norvane.web-confirmation/v1';
const members = ['schema', 'confirmation_id', 'title', 'message', 'confirm_label', 'cancel_label'] as const;
const idShape = /^confirmation\/[0-9a-f]{64}$/;

export interface ConfirmationRequest {
  schema: string;
  confirmation_id: string;
  title: string;
  message: string;
  confirm_label: string;
  cancel_label: string;
}

// What the page knows about the question a command of its own is about to bring: the program's words are
// general ("Confirm change"), the page's name the thing at stake. The program's message stays on show under
// Details.
export interface PageQuestion {
  // The question in the page's words, in the page's language; the program's own message when absent.
  question?: string;
  // The name the question holds in place of "{name}", as the user or the service wrote it.
  name?: string;
  // The confirm button's words; the program's label when absent.
  confirm?: string;
  // The change removes something: its confirm button is styled as destructive.
  destructive?: boolean;
}

export interface HeldConfirmation {
  request: ConfirmationRequest;
  answering: boolean;
  expired: boolean;
  // Asked for a change that removes something: its confirm button is styled as destructive.
  destructive: boolean;
  // Asked for a command that told the page what it asks; null for a question the page knows nothing of.
  question: PageQuestion | null;
  // The command out when the question came, whose change a yes sends.
  call: CallMark | null;
}

// Commands under way that told the page what the program will ask, the latest last. A question that
// arrives while one is under way is taken to be the latest one's.
const asking: PageQuestion[] = [];

// Runs a command whose confirmation, if the program asks one, is the question told here.
export async function askingAbout<T>(question: PageQuestion, command: () => Promise<T>): Promise<T> {
  asking.push(question);
  try {
    return await command();
  } finally {
    asking.splice(asking.lastIndexOf(question), 1);
  }
}

// Runs a command whose confirmation removes something (a session's records): a question that arrives
// while it is under way is shown as a destructive one, in the program's own words.
export function askingToRemove<T>(command: () => Promise<T>): Promise<T> {
  return askingAbout({ destructive: true }, command);
}

// Lengths are counted as the page counts them, in UTF-16 code units.
const textOfLength = (value: unknown, longest: number) =>
  typeof value === 'string' && value.length >= 1 && value.length <= longest;

// Only a request of exactly the known shape is shown; anything else is left to time out on the desktop.
export function isAcceptableRequest(value: unknown): value is ConfirmationRequest {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const keys = Object.keys(value);
  if (keys.length !== members.length || !members.every((name) => Object.hasOwn(value, name))) return false;
  const request = value as Record<string, unknown>;
  return (
    request['schema'] === schema &&
    typeof request['confirmation_id'] === 'string' &&
    idShape.test(request['confirmation_id']) &&
    textOfLength(request['title'], 256) &&
    textOfLength(request['message'], 16384) &&
    textOfLength(request['confirm_label'], 256) &&
    textOfLength(request['cancel_label'], 256)
  );
}

export class Confirmations {
  private held: HeldConfirmation[] = [];
  // Every id ever taken: a request already answered or dismissed is not shown again when a snapshot
  // that was under way while it was answered still carries it.
  private readonly taken = new Set<string>();
  private asking = false;
  private timer: number | null = null;
  private readonly listener = (event: Event) => this.offer((event as CustomEvent).detail);

  // `changed` is called whenever the request in front, or its state, changes.
  constructor(private readonly changed: () => void) {}

  // The request shown, or null.
  current(): HeldConfirmation | null {
    return this.held[0] ?? null;
  }

  start(): void {
    window.addEventListener(confirmationEvent, this.listener);
    void this.ask();
    this.timer = window.setInterval(() => void inBackground(() => this.ask()), pollInterval);
  }

  stop(): void {
    window.removeEventListener(confirmationEvent, this.listener);
    if (this.timer !== null) window.clearInterval(this.timer);
    this.timer = null;
  }

  async ask(): Promise<void> {
    if (this.asking) return;
    this.asking = true;
    try {
      const answer = await call('web_confirmation_snapshot');
      if (answer.ok) this.offer(answer.value);
    } finally {
      this.asking = false;
    }
  }

  offer(value: unknown): void {
    if (!isAcceptableRequest(value) || this.taken.has(value.confirmation_id)) return;
    this.taken.add(value.confirmation_id);
    const question = asking.at(-1) ?? null;
    const destructive = question?.destructive === true;
    const call = newestCall();
    // The change goes only once the user says yes here, whatever the page asked before it.
    markChangeAsked(call);
    this.held.push({ request: value, answering: false, expired: false, destructive, question, call });
    if (this.held.length === 1) this.changed();
  }

  async answer(accepted: boolean): Promise<void> {
    const entry = this.current();
    if (entry === null || entry.answering || entry.expired) return;
    entry.answering = true;
    // A yes sends the change the command under way carries: from here it waits for the service.
    if (accepted) markChangeSent(entry.call);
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
  dismiss(): void {
    const entry = this.current();
    if (entry === null || !entry.expired) return;
    this.drop(entry);
    this.changed();
  }

  private drop(entry: HeldConfirmation): void {
    this.held = this.held.filter((held) => held !== entry);
  }
}
