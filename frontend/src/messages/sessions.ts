// The texts of the sessions area. Every key begins with "sessions_".
import { defineMessages } from './define';

export const sessionsMessages = defineMessages(
  {
    sessions_heading: 'Sessions',
  },
  {
    sessions_heading: '会话',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const sessionsCodes = defineMessages({}, {});
