// Calls the desktop's commands through the bridge the window shell puts into every page. A command
// never throws here: the answer is { ok: true, value } or { ok: false, failure }.
export async function call(command, args = {}) {
  try {
    return { ok: true, value: await window.__NORVANE__.invoke(command, args) };
  } catch (failure) {
    return { ok: false, failure };
  }
}

const codeShape = /^[A-Za-z][A-Za-z0-9_]*$/;

// The failure code of an answer: the "code" of a failure record, or a bare code string. Anything else
// (the shell's own texts, a broken transport) has no code: the command is unavailable.
export function failureCode(failure) {
  if (typeof failure === 'string') return codeShape.test(failure) ? failure : null;
  if (failure && typeof failure === 'object' && typeof failure.code === 'string') return failure.code;
  return null;
}

export function failureDetail(failure) {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  try {
    return JSON.stringify(failure);
  } catch {
    return String(failure);
  }
}

export const plugins = () => window.__NORVANE_PLUGINS__;
