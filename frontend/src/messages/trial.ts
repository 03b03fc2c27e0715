// The texts of the trial area. Every key begins with "trial_".
import { defineMessages } from './define';

export const trialMessages = defineMessages(
  {
    trial_heading: 'Try a model',
  },
  {
    trial_heading: '试用模型',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const trialCodes = defineMessages({}, {});
