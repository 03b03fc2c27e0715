// The texts of the pieces every area's views share: the "Details" fold and the units of formatted values.
// Every key begins with "views_".
import { defineMessages } from './define';

export const viewsMessages = defineMessages(
  {
    views_details: 'Details',
    views_per_million_tokens: '{price} per million tokens',
    views_tokens: '{count} tokens',
    views_list_more: '{count} more',
  },
  {
    views_details: '详细信息',
    views_per_million_tokens: '每百万词元 {price}',
    views_tokens: '{count} 词元',
    views_list_more: '另有 {count} 项',
  },
);
