// The texts of the settings area. Every key begins with "settings_".
import { defineMessages } from './define';

export const settingsMessages = defineMessages(
  {
    settings_heading: 'Settings',
  },
  {
    settings_heading: '设置',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const settingsCodes = defineMessages({}, {});
