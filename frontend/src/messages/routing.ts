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
