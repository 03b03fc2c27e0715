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
export const routingCodes = defineMessages(
  {
    OPERATION_IDENTITY_MISMATCH: 'The service reports a different change than the one sent. Refresh to see the current state.',
    IDEMPOTENCY_KEY_REUSED: 'The service already holds a different change under this request. Refresh to see the current state.',
  },
  {
    OPERATION_IDENTITY_MISMATCH: '服务报告的更改与发送的不一致，请刷新以查看当前状态。',
    IDEMPOTENCY_KEY_REUSED: '服务已在此请求下保存了另一项更改，请刷新以查看当前状态。',
  },
);
