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
