// The page's own settings, language and theme, kept in the web view's local storage (which the desktop
// keeps in its private data folder, or forgets at the end when that folder is not private).
import { plugins } from './bridge';
import type { Language } from './texts';
import { pageStorage } from './page-storage';

export type Theme = 'system' | 'light' | 'dark';

export interface PageSettings {
  language: Language;
  theme: Theme;
}

export const settingsKey = 'norvane.page-settings';

const languages: readonly string[] = ['en', 'zh'];
const themes: readonly string[] = ['system', 'light', 'dark'];

// The system's language decides when nothing was chosen: Chinese for a "zh" language, English otherwise.
export function systemLanguage(preferred: string | undefined): Language {
  return (preferred ?? '').toLowerCase().startsWith('zh') ? 'zh' : 'en';
}

// The stored settings as far as they are valid; anything else takes its default.
export function readSettings(stored: string | null, preferredLanguage: string | undefined): PageSettings {
  const settings: PageSettings = { language: systemLanguage(preferredLanguage), theme: 'system' };
  if (stored === null) return settings;
  try {
    const value: unknown = JSON.parse(stored);
    if (typeof value !== 'object' || value === null) return settings;
    const { language, theme } = value as Record<string, unknown>;
    if (typeof language === 'string' && languages.includes(language)) settings.language = language as Language;
    if (typeof theme === 'string' && themes.includes(theme)) settings.theme = theme as Theme;
  } catch {
    // A damaged entry counts as none.
  }
  return settings;
}

export function loadSettings(): PageSettings {
  let stored: string | null = null;
  try {
    stored = pageStorage()?.getItem(settingsKey) ?? null;
  } catch {
    stored = null;
  }
  return readSettings(stored, navigator.language);
}

export function saveSettings(settings: PageSettings): void {
  try {
    pageStorage()?.setItem(settingsKey, JSON.stringify(settings));
  } catch {
    // Without storage the choice holds until the window closes.
  }
}

export const documentLanguage = (language: Language) => (language === 'zh' ? 'zh-CN' : 'en');

// The title bar leaves room for the window buttons macOS draws over the page; other systems draw theirs in a
// frame of their own. The engine names its system in its user agent.
export function showPlatform(): void {
  document.documentElement.dataset['platform'] = /Macintosh|Mac OS X/.test(navigator.userAgent) ? 'mac' : 'other';
}

// Shows the settings in the document: its language and its theme, which the page's styles follow. The early
// script shows them before the page is first drawn; the page's own script again, with the window's part.
export function showSettings(settings: PageSettings): void {
  const root = document.documentElement;
  const lang = documentLanguage(settings.language);
  if (root.lang !== lang) root.lang = lang;
  if (root.dataset['theme'] !== settings.theme) root.dataset['theme'] = settings.theme;
}

// Shows the settings in the document, and tells the window which theme its own parts take. "system" is
// passed on as it is: the window then takes the system's preference again, and the page's styles follow
// that preference, where a theme worked out here would read back the one forced before.
export function applySettings(settings: PageSettings): void {
  showSettings(settings);
  plugins()
    ?.setTheme(settings.theme)
    .catch(() => {});
}
