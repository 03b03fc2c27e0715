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
