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

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const homeCodes = defineMessages({}, {});
