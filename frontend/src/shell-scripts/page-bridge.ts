// The page's half of the command bridge. The script message handler lives in the shell's own script world,
// where the page's scripts cannot reach it; a command goes to the bridge's half there as one string in the
// detail of a request event on the window: an id, a newline, the command's name, a newline and its JSON
// arguments. That half accepts it (it cancels the event) and the answer comes back as the detail of an answer
// event: the id, a newline, "1" (answered) or "0" (failed) and the answer's JSON text, or another mark and the
// text of a command that never reached the shell. A failed command's text is its failure value, so the page
// sees it as a rejected promise. Arguments longer than any command takes (`bodyLimit`, from the desktop's
// command table) are refused here, with the shell's own refusal, before they are sent. A UTF-8 body is at
// least as long as its UTF-16 text and at most three times as long, so the bytes are only counted in between.
import constants from './constants.json';

export interface PageBridgeParameters {
  // The most bytes of arguments any command takes.
  bodyLimit: number;
}

type Settle = { resolve: (answer: { ok: boolean; text: string }) => void; reject: (failure: Error) => void };

export function installPageBridge(target: Window, parameters: PageBridgeParameters): void {
  const { bridge_request_event: requestEvent, bridge_answer_event: answerEvent } = constants;
  const bodyLimit = parameters.bodyLimit;
  const argumentsTooLong = constants.arguments_too_large_text;
  const dispatch = target.dispatchEvent.bind(target);
  const waiting = new Map<string, Settle>();
  let last = 0;
  target.addEventListener(answerEvent, (event) => {
    const answer = (event as CustomEvent<unknown>).detail;
    if (typeof answer !== 'string') return;
    const newline = answer.indexOf('\n');
    const id = answer.slice(0, Math.max(newline, 0));
    const settle = waiting.get(id);
    if (newline <= 0 || settle === undefined) return;
    waiting.delete(id);
    const mark = answer[newline + 1];
    const text = answer.slice(newline + 2);
    if (mark === '1' || mark === '0') settle.resolve({ ok: mark === '1', text });
    else settle.reject(new Error(text));
  });
  const tooLong = (body: string) =>
    body.length > bodyLimit || (body.length * 3 > bodyLimit && new TextEncoder().encode(body).length > bodyLimit);
  const post = (command: unknown, body: string | undefined) =>
    new Promise<{ ok: boolean; text: string }>((resolve, reject) => {
      last += 1;
      const id = String(last);
      waiting.set(id, { resolve, reject });
      const detail = id + '\n' + String(command) + '\n' + (body ?? '');
      if (dispatch(new CustomEvent(requestEvent, { detail, cancelable: true }))) {
        waiting.delete(id);
        reject(new Error(constants.bridge_missing_text));
      }
    });
  const invoke = async (command: unknown, args: unknown = {}) => {
    const body: string | undefined = JSON.stringify(args);
    if (typeof body === 'string' && tooLong(body)) throw argumentsTooLong;
    const { ok, text } = await post(command, body);
    const answer: unknown = text.length === 0 ? null : JSON.parse(text);
    if (ok) return answer;
    throw answer;
  };
  // The same road for a page that writes and reads the JSON text itself, so that numbers beyond a double's
  // exact range pass unchanged: the arguments go as given, the answer comes back as its raw text.
  const invokeText = async (command: unknown, argumentsText = '{}') => {
    if (tooLong(argumentsText)) return { ok: false, text: JSON.stringify(argumentsTooLong) };
    return post(command, argumentsText);
  };
  const emit = (event: string, payload: unknown) => {
    target.dispatchEvent(new CustomEvent(event, { detail: payload }));
  };
  // What the window's close button asks the page: the hook the desktop calls is this script's, defined
  // once and never replaced, and the page's own code hands it the question at its start, once. A later
  // hand-over is refused, and so is anything but a function.
  let leaveQuestion: (() => unknown) | null = null;
  const provideLeaveQuestion = (provider: unknown) => {
    if (leaveQuestion !== null || typeof provider !== 'function') return false;
    leaveQuestion = provider as () => unknown;
    return true;
  };
  Object.defineProperty(target, constants.leave_question_hook, { value: () => (leaveQuestion === null ? null : leaveQuestion()) });
  Object.defineProperty(target, '__NORVANE__', { value: Object.freeze({ invoke, invokeText, emit, provideLeaveQuestion }) });
}
