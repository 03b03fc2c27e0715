// Every text table of the page, by the prefix its keys begin with: the first script's and every area's, as
// the tests read them all. The page itself never loads this module: texts.ts brings the first script's
// tables and each area's code its own.
import type { AreaMessages } from './define';
import { agentsMessages } from './agents';
import { agentsShownMessages } from './agents-shown';
import { codesMessages } from './codes';
import { homeMessages } from './home';
import { modelsMessages } from './models';
import { catalogMessages } from './models-catalog';
import { routingMessages } from './routing';
import { sessionsMessages } from './sessions';
import { sessionsShownMessages } from './sessions-shown';
import { settingsMessages } from './settings';
import { trialMessages } from './trial';
import { viewsMessages } from './views';

export const areaMessages: Record<string, readonly AreaMessages<string>[]> = {
  home: [homeMessages],
  trial: [trialMessages],
  models: [modelsMessages],
  catalog: [catalogMessages],
  routing: [routingMessages],
  agents: [agentsShownMessages, agentsMessages],
  sessions: [sessionsShownMessages, sessionsMessages],
  settings: [settingsMessages],
  codes: [codesMessages],
  views: [viewsMessages],
};
