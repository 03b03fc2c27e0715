// The engine's locale data, made ready on another thread while the page's script is compiled. The first
// format of any kind a page makes (a number, a date, a list) waits while the engine lists the locales it knows
// and loads their data, some ten milliseconds on the page's own thread; that work is done once for the whole
// web process, by whichever thread asks first. The early script starts a worker that makes the formats the
// page's first drawing writes with, in the page's language, and ends; the page's own first formats then find
// the data loaded.
import { loadSettings } from '../page-settings';

// The locale Intl formats in, as the page's settings give it (see `pageLocale` in format.ts).
export function warmLocale(language: string): string {
  return language === 'zh' ? 'zh-CN' : 'en';
}

// The kinds of format the first drawing makes (see `formatSteps` in format.ts), each made once and used.
export function warmFormats(locale: string, now = Date.now()): void {
  new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(now);
  new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric' }).format(now);
  new Intl.NumberFormat(locale, { maximumFractionDigits: 2 }).format(1.5);
  new Intl.NumberFormat(locale, { notation: 'compact', maximumSignificantDigits: 3 }).formatToParts(12345);
  new Intl.NumberFormat(locale, { style: 'currency', currency: 'USD', minimumFractionDigits: 2 }).format(1);
  new Intl.ListFormat(locale, { style: 'long', type: 'conjunction' }).format(['', '']);
}

// Starts the worker at `url` for the page's language. A page without workers, or one that refuses this one,
// makes the data ready on its first format, as it would without it.
export function startFormatWarm(url: string): void {
  if (typeof Worker !== 'function') return;
  try {
    const worker = new Worker(`${url}?locale=${warmLocale(loadSettings().language)}`);
    worker.onerror = () => worker.terminate();
  } catch {
    // As without the worker.
  }
}
