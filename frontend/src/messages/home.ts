// The texts of the home area. Every key begins with "home_".
import { defineMessages } from './define';

export const homeMessages = defineMessages(
  {
    home_heading: 'Home',
  },
  {
    home_heading: '首页',
  },
);
