// An area's own texts: the English table fixes the keys and the Chinese one must give every one of them,
// so a text missing in either language does not compile.
export interface AreaMessages<Keys extends string> {
  en: Record<Keys, string>;
  zh: Record<Keys, string>;
}

export function defineMessages<const English extends Record<string, string>>(
  en: English,
  zh: Record<keyof English, string>,
): AreaMessages<Extract<keyof English, string>> {
  return { en, zh };
}
