// The sessions area's texts that the page's first views show too: the name of a session without a title.
// Every key begins with "sessions_".
import { defineMessages } from './define';

export const sessionsShownMessages = defineMessages(
  {
    sessions_untitled: 'Session',
    sessions_untitled_at: 'Session of {time}',
  },
  {
    sessions_untitled: '会话',
    sessions_untitled_at: '会话（{time}）',
  },
);
