// The texts of the models area. Every key begins with "models_".
import { defineMessages } from './define';

export const modelsMessages = defineMessages(
  {
    models_heading: 'Models',
    models_tab_sources: 'Sources',
    models_tab_subscriptions: 'Subscriptions',
    models_tab_scan: 'Scan',
    models_tab_directory: 'Directory',
    models_tab_feed: 'Feed',
    models_tab_decisions: 'Decision services',
  },
  {
    models_heading: '模型',
    models_tab_sources: '来源',
    models_tab_subscriptions: '订阅',
    models_tab_scan: '扫描',
    models_tab_directory: '目录',
    models_tab_feed: '动态',
    models_tab_decisions: '决策服务',
  },
);

// The texts for the failure codes this area's commands answer with, by code (shown with the code beside).
export const modelsCodes = defineMessages({}, {});
