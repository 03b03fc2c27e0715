// The texts of the models area. Every key begins with "models_".
import { defineMessages } from './define';

export const modelsMessages = defineMessages(
  {
    models_heading: 'Models',
  },
  {
    models_heading: '模型',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const modelsCodes = defineMessages({}, {});
