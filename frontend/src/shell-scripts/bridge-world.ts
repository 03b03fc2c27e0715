// The bridge's half in the shell's own world. It reads a request's detail and passes it on only when it is
// a string that starts with an id, names a command and holds no more arguments than that command takes
// (`limits`, counted in UTF-8 bytes, as the shell counts them); anything else (an object, an array, a huge
// text) stays in the web process, where the page made it, and a string the shell would refuse is answered
// with the shell's own refusal without being sent. The shell turns every message into UTF-8 text on its main
// loop and holds it until its command is answered, so the messages in flight hold at most
// `message_bytes_in_flight` UTF-8 bytes between them (one longer message goes alone): the others wait here,
// in order, until answers make room. The handler's answer goes back as text.
import constants from './constants.json';

export interface BridgeWorldParameters {
  // Each command's own bound on its arguments, in bytes, by name.
  limits: Record<string, number>;
  // The most units of "COMMAND\nARGUMENTS" passed on: the longest name and the largest arguments.
  messageLimit: number;
}

// What the shell's handler answers a posted message with: the answer, or null when it comes later.
type Reply = { ok?: unknown; text?: unknown } | null;

export interface MessageChannel {
  postMessage(message: string): Reply | Promise<Reply>;
}

export interface BridgeWorld {
  addEventListener: Window['addEventListener'];
  dispatchEvent: Window['dispatchEvent'];
  webkit: { messageHandlers: Record<string, MessageChannel> };
}

// The UTF-8 length of `text` from `start` on, counted no further than just past `bound`. A lone surrogate
// becomes the three bytes of the replacement character.
function utf8Bytes(text: string, start: number, bound: number): number {
  let bytes = 0;
  for (let i = start; i < text.length && bytes <= bound; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}

export function utf8Longer(text: string, start: number, bound: number): boolean {
  return utf8Bytes(text, start, bound) > bound;
}

export function utf8Length(text: string): number {
  // eslint-disable-next-line no-control-regex
  return /[^\u0000-\u007f]/.test(text) ? utf8Bytes(text, 0, Infinity) : text.length;
}

export function installBridgeWorld(target: BridgeWorld, parameters: BridgeWorldParameters): void {
  const { bridge_request_event: requestEvent, bridge_answer_event: answerEvent } = constants;
  const nameLimit = constants.command_name_limit;
  const limits = new Map(Object.entries(parameters.limits));
  const refused = JSON.stringify(constants.arguments_refused_text);
  const tooLarge = JSON.stringify(constants.arguments_too_large_text);
  const channel = target.webkit.messageHandlers[constants.message_handler_name] as MessageChannel;
  const dispatch = target.dispatchEvent.bind(target);
  const answer = (id: string, mark: string, text: string) => {
    dispatch(new CustomEvent(answerEvent, { detail: id + '\n' + mark + text }));
  };
  const limitOf = (name: string) =>
    name.startsWith('plugin:') ? constants.plugin_body_limit : (limits.get(name) ?? constants.small_body_limit);
  // Every message goes with a ticket that names this run of the script and the message; the shell replies
  // at once, with the answer or with null, and hands a later answer over by the ticket. The page's id and
  // what ends the message's turn, by ticket.
  const run = Array.from(crypto.getRandomValues(new Uint32Array(2)), (part) => part.toString(16).padStart(8, '0')).join('');
  let posted = 0;
  const waiting = new Map<string, { id: string; settled: () => void }>();
  const finish = (ticket: string, mark: string, text: string) => {
    const message = waiting.get(ticket);
    if (message === undefined) return;
    waiting.delete(ticket);
    message.settled();
    answer(message.id, mark, text);
  };
  Object.defineProperty(target, constants.bridge_late_answer, {
    value: (ticket: string, ok: unknown, text: unknown) => finish(ticket, ok === true ? '1' : '0', String(text)),
  });
  // The messages waiting for room, in the order they came, from `next` on.
  const queued: [string, string, number][] = [];
  let next = 0;
  let bytesInFlight = 0;
  const fits = (bytes: number) => bytesInFlight === 0 || bytesInFlight + bytes <= constants.message_bytes_in_flight;
  const admit = () => {
    while (next < queued.length) {
      const [id, text, bytes] = queued[next] as [string, string, number];
      if (!fits(bytes)) return;
      queued[next] = ['', '', 0];
      next += 1;
      if (next === queued.length) {
        queued.length = 0;
        next = 0;
      }
      post(id, text, bytes);
    }
  };
  const send = (id: string, text: string) => {
    const bytes = utf8Length(text);
    if (next < queued.length || !fits(bytes)) {
      queued.push([id, text, bytes]);
      return;
    }
    post(id, text, bytes);
  };
  const post = (id: string, text: string, bytes: number) => {
    bytesInFlight += bytes;
    const settled = () => {
      bytesInFlight -= bytes;
      admit();
    };
    posted += 1;
    const ticket = run + '-' + posted;
    waiting.set(ticket, { id, settled });
    const failed = (failure: unknown) =>
      finish(ticket, '-', String((failure as { message?: unknown } | null | undefined)?.message ?? failure));
    let sent: Reply | Promise<Reply>;
    try {
      sent = channel.postMessage(ticket + '\n' + text);
    } catch (failure) {
      failed(failure);
      return;
    }
    Promise.resolve(sent).then((reply) => {
      // Null: the answer comes later, by the ticket.
      if (reply === null) return;
      finish(ticket, typeof reply === 'object' && reply.ok === true ? '1' : '0', String(reply?.text ?? ''));
    }, failed);
  };
  target.addEventListener(requestEvent, (event) => {
    const message = (event as CustomEvent<unknown>).detail;
    if (typeof message !== 'string') return;
    const newline = message.slice(0, 17).indexOf('\n');
    const id = message.slice(0, Math.max(newline, 0));
    if (!/^[1-9][0-9]{0,15}$/.test(id)) return;
    event.preventDefault();
    const text = message.length - newline - 1 > parameters.messageLimit ? '' : message.slice(newline + 1);
    const nameEnd = text.slice(0, nameLimit + 1).indexOf('\n');
    if (nameEnd < 0) {
      answer(id, '0', refused);
      return;
    }
    const limit = limitOf(text.slice(0, nameEnd));
    const body = text.length - nameEnd - 1;
    if (body > limit || (body * 3 > limit && utf8Longer(text, nameEnd + 1, limit))) {
      answer(id, '0', tooLarge);
      return;
    }
    send(id, text);
  });
}
