// An area's own texts: the English table fixes the keys and the Chinese one must give every one of them,
// so a text missing in either language does not compile.
export interface AreaMessages<Keys extends string> {
  en: Record<Keys, string>;
  zh: Record<Keys, string>;
}

// The texts the page has loaded, one table per language. A table joins them when its module is evaluated:
// the page's first script brings the tables of its own views, and each area's code brings the rest of the
// area's texts before any of its views is drawn.
export const loadedMessages: AreaMessages<string> = { en: {}, zh: {} };

export function defineMessages<const English extends Record<string, string>>(
  en: English,
  zh: Record<keyof English, string>,
): AreaMessages<Extract<keyof English, string>> {
  Object.assign(loadedMessages.en, en);
  Object.assign(loadedMessages.zh, zh);
  return { en, zh };
}
