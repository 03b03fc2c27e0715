// The models area's form rules: what the page checks before it sends a network policy, a declared reasoning
// capability, a typed price or a key budget, with the same rules the program applies first, so that a
// working page never sends what the program would refuse.
import { LosslessNumber } from '../../client/json';
import type { BudgetPolicy, NetworkPolicy } from '../../client/models';

// ----- Network form -----

export type NetworkMode = NetworkPolicy['mode'];

export interface NetworkForm {
  mode: NetworkMode;
  proxyUrl: string;
  noProxy: string;
}

export type NetworkProblem = 'proxy_url_invalid' | 'no_proxy_too_long';

export const noProxyLimit = 4096;

// A control character (C0, DEL, C1) or a backslash anywhere refuses an address.
const refusedCharacter = /[\u0000-\u001f\u007f-\u009f\\]/;

// The proxy address as it is sent (trimmed), or null when it is refused: an http or https URL with a host,
// no user information ("@" nowhere), no path but "/", no query or fragment, and a port other than 0.
export function proxyAddress(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '' || refusedCharacter.test(trimmed) || /[@?#]/.test(trimmed)) return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (url.hostname === '' || url.username !== '' || url.password !== '') return null;
  if (url.pathname !== '/' && url.pathname !== '') return null;
  if (url.port === '0') return null;
  // The parser drops an explicit empty path; the typed text must not hold one beyond the authority's "/".
  const afterScheme = trimmed.slice(trimmed.indexOf('//') + 2);
  const slash = afterScheme.indexOf('/');
  if (slash !== -1 && afterScheme.slice(slash) !== '/') return null;
  return trimmed;
}

// The policy the form sends, or what is wrong with it. The bypass list goes untrimmed, as typed.
export function networkPolicyOf(form: NetworkForm): { policy: NetworkPolicy } | { problem: NetworkProblem } {
  if (form.mode !== 'manual') return { policy: { mode: form.mode } };
  const proxy = proxyAddress(form.proxyUrl);
  if (proxy === null) return { problem: 'proxy_url_invalid' };
  if ([...form.noProxy].length > noProxyLimit) return { problem: 'no_proxy_too_long' };
  return { policy: { mode: 'manual', proxy_url: proxy, no_proxy: form.noProxy } };
}

// ----- A source's name -----

export const displayNameLimit = 60;

// Whether a source may be given this name: not blank, at most 60 characters, no control character.
export function displayNameUsable(name: string): boolean {
  if (/^[\s\u0085]*$/.test(name)) return false;
  if ([...name].length > displayNameLimit) return false;
  return !/[\u0000-\u001f\u007f-\u009f]/.test(name);
}

// ----- Endpoints a key may travel to in the clear -----

function isLoopbackHost(host: string): boolean {
  const bare = host.replace(/^\[|\]$/g, '').toLowerCase();
  if (bare === 'localhost' || bare.endsWith('.localhost')) return true;
  if (bare === '::1' || bare === '0:0:0:0:0:0:0:1') return true;
  return /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(bare);
}

// Whether a key sent to this address would cross the network unencrypted: neither https nor this computer.
export function keyTravelsInClear(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return false;
  return !isLoopbackHost(url.hostname);
}

// ----- Declared reasoning capability -----

export type ReasoningCapability =
  | { kind: 'fixed'; profile: string }
  | { kind: 'toggle'; parameter: string }
  | { kind: 'discrete'; parameter: string; profiles: string[]; default_profile?: string | null }
  | { kind: 'budget'; parameter: string; minimum_tokens: number; maximum_tokens: number; step_tokens: number };

export type CapabilityProblem =
  | 'profiles_empty'
  | 'profiles_too_many'
  | 'profile_repeated'
  | 'profile_invalid'
  | 'default_not_listed'
  | 'budget_out_of_range'
  | 'budget_reversed'
  | 'budget_above_output'
  | 'budget_step';

const profileShape = /^[A-Za-z0-9._-]{1,64}$/;
const tokenLimit = 4294967295;

// What is wrong with a reasoning capability the user declares for a model, or null when it may be sent.
export function capabilityProblem(
  capability: ReasoningCapability,
  declaredMaxOutputTokens: number | null,
): CapabilityProblem | null {
  if (capability.kind === 'discrete') {
    const { profiles } = capability;
    if (profiles.length === 0) return 'profiles_empty';
    if (profiles.length > 16) return 'profiles_too_many';
    if (new Set(profiles).size !== profiles.length) return 'profile_repeated';
    if (profiles.some((profile) => !profileShape.test(profile) || profile.toLowerCase() === 'ultra')) {
      return 'profile_invalid';
    }
    const fallback = capability.default_profile;
    if (fallback !== undefined && fallback !== null && !profiles.includes(fallback)) return 'default_not_listed';
    return null;
  }
  if (capability.kind === 'budget') {
    const { minimum_tokens: low, maximum_tokens: high, step_tokens: step } = capability;
    if ([low, high, step].some((value) => !Number.isInteger(value) || value < 1 || value > tokenLimit)) {
      return 'budget_out_of_range';
    }
    if (high < low) return 'budget_reversed';
    if (declaredMaxOutputTokens !== null && high > declaredMaxOutputTokens) return 'budget_above_output';
    if ((high - low) % step !== 0) return 'budget_step';
    return null;
  }
  return null;
}

// ----- Decimal prices -----

const microsLimit = 18446744073709551615n;

// A typed price per million tokens in micros: digits, optionally "." and one to six digits, 1 to 27
// characters, within 64 bits; never rounded. Null when refused.
export function parseDecimalPrice(text: string): bigint | null {
  if (text.length < 1 || text.length > 27) return null;
  const match = /^([0-9]+)(?:\.([0-9]{1,6}))?$/.exec(text);
  if (match === null) return null;
  const whole = BigInt(match[1] ?? '0');
  const fraction = match[2] ?? '';
  const micros = whole * 1000000n + BigInt(fraction.padEnd(6, '0') || '0');
  return micros > microsLimit ? null : micros;
}

// Micros shown as a decimal of the currency unit, without trailing zeros ("1.5", "0.000001", "3").
export function microsText(micros: bigint | string | number): string {
  const value = BigInt(micros);
  const negative = value < 0n;
  const magnitude = negative ? -value : value;
  const whole = magnitude / 1000000n;
  const fraction = (magnitude % 1000000n).toString().padStart(6, '0').replace(/0+$/, '');
  return `${negative ? '-' : ''}${whole}${fraction === '' ? '' : `.${fraction}`}`;
}

// ----- Key budget editor -----

export interface BudgetForm {
  currency: string;
  amount: string;
  renews: boolean;
  period: 'daily' | 'weekly' | 'monthly' | 'yearly';
  mode: 'reset' | 'accumulate';
  // "YYYY-MM-DDTHH:MM" as a date-time field gives it; the seconds are written as 00.
  anchor: string;
  timezone: string;
  cap: string;
}

export type BudgetProblem = 'currency' | 'amount' | 'anchor' | 'timezone' | 'cap' | 'cap_below_amount';

function validDate(year: number, month: number, day: number, hour: number, minute: number): boolean {
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) return false;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days;
}

// The policy the editor sends, or the first field that is wrong.
// How many of the source's keys a budget holds now: the keys the read binds to it that the source still has,
// so that a key removed since shows at once; the read's own count where it names no bindings.
export function budgetKeyCount(
  budgetId: string,
  bindings: Readonly<Record<string, string>> | null | undefined,
  keys: readonly { key_id: string }[],
  counted: unknown,
): unknown {
  if (!bindings || typeof bindings !== 'object') return counted;
  return keys.filter((key) => bindings[key.key_id] === budgetId).length;
}

export function budgetPolicyOf(form: BudgetForm): { policy: BudgetPolicy } | { problem: BudgetProblem } {
  if (!/^[A-Z]{3}$/.test(form.currency)) return { problem: 'currency' };
  const amount = parseDecimalPrice(form.amount);
  if (amount === null) return { problem: 'amount' };
  const policy: BudgetPolicy = { currency: form.currency, amount_micros: exact(amount), renewal: null };
  if (!form.renews) return { policy };
  const anchor = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(form.anchor);
  if (anchor === null) return { problem: 'anchor' };
  const [, year, month, day, hour, minute] = anchor.map(Number) as [number, number, number, number, number, number];
  if (!validDate(year, month, day, hour, minute)) return { problem: 'anchor' };
  if (form.timezone.trim() === '' || form.timezone !== form.timezone.trim()) return { problem: 'timezone' };
  let cap: bigint | null = null;
  if (form.mode === 'accumulate') {
    cap = parseDecimalPrice(form.cap);
    if (cap === null) return { problem: 'cap' };
    if (cap < amount) return { problem: 'cap_below_amount' };
  }
  policy.renewal = {
    period: form.period,
    mode: form.mode,
    anchor_local: `${form.anchor}:00`,
    timezone: form.timezone,
    balance_cap_micros: cap === null ? null : exact(cap),
  };
  return { policy };
}


// Amounts above 2^53 go as their digits, exactly.
function exact(value: bigint): number | LosslessNumber {
  return value <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(value) : new LosslessNumber(value.toString());
}
