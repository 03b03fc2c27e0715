// The texts of the routing area. Every key begins with "routing_".
import { defineMessages } from './define';

export const routingMessages = defineMessages(
  {
    routing_heading: 'Smart routing',
  },
  {
    routing_heading: '智能路由',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const routingCodes = defineMessages({}, {});
