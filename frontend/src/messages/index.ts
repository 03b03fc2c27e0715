// The areas' own text tables, joined into the page's one table per language by texts.ts.
import { agentsCodes, agentsMessages } from './agents';
import { homeCodes, homeMessages } from './home';
import { modelsCodes, modelsMessages } from './models';
import { catalogCodes, catalogMessages } from './models-catalog';
import { routingCodes, routingMessages } from './routing';
import { sessionsCodes, sessionsMessages } from './sessions';
import { settingsCodes, settingsMessages } from './settings';
import { trialCodes, trialMessages } from './trial';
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
  views: viewsMessages,
} as const;

// The failure codes' texts, one table per area; a code is written in one table only.
export const areaCodes = {
  home: homeCodes,
  trial: trialCodes,
  models: modelsCodes,
  catalog: catalogCodes,
  routing: routingCodes,
  agents: agentsCodes,
  sessions: sessionsCodes,
  settings: settingsCodes,
} as const;

// Every code's text in one language.
export function codeTable(language: 'en' | 'zh'): Record<string, string> {
  return Object.assign({}, ...Object.values(areaCodes).map((table) => table[language] as Record<string, string>));
}
