// The texts of the agents area. Every key begins with "agents_".
import { defineMessages } from './define';

export const agentsMessages = defineMessages(
  {
    agents_heading: 'Agents',
  },
  {
    agents_heading: 'Agent',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const agentsCodes = defineMessages({}, {});
