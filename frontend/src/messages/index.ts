// The areas' own text tables, joined into the page's one table per language by texts.ts.
import { agentsMessages } from './agents';
import { homeMessages } from './home';
import { modelsMessages } from './models';
import { routingMessages } from './routing';
import { sessionsMessages } from './sessions';
import { settingsMessages } from './settings';
import { trialMessages } from './trial';

export const areaMessages = {
  home: homeMessages,
  trial: trialMessages,
  models: modelsMessages,
  routing: routingMessages,
  agents: agentsMessages,
  sessions: sessionsMessages,
  settings: settingsMessages,
} as const;
