// The areas' own text tables, joined into the page's one table per language by texts.ts.
import { agentsMessages } from './agents';
import { codesMessages, connectionCodeTexts, failureCodeTexts, logFolderCodeTexts } from './codes';
import { homeMessages } from './home';
import { modelsMessages } from './models';
import { catalogMessages } from './models-catalog';
import { routingMessages } from './routing';
import { sessionsMessages } from './sessions';
import { settingsMessages } from './settings';
import { trialMessages } from './trial';
import { viewsMessages } from './views';

export const areaMessages = {
  home: homeMessages,
  trial: trialMessages,
  models: modelsMessages,
  catalog: catalogMessages,
  routing: routingMessages,
  agents: agentsMessages,
  sessions: sessionsMessages,
  settings: settingsMessages,
  codes: codesMessages,
  views: viewsMessages,
} as const;

// Every failure code's text in one language.
export function codeTable(language: 'en' | 'zh'): Record<string, string> {
  return failureCodeTexts[language];
}

// The texts, in one language, of the codes that name the log folder ("{folder}") when it is known.
export function logFolderCodeTable(language: 'en' | 'zh'): Record<string, string> {
  return logFolderCodeTexts[language];
}

// The texts, in one language, of the control connection's failures.
export function connectionCodeTable(language: 'en' | 'zh'): Record<string, string> {
  return connectionCodeTexts[language];
}
