// What the card's model form holds: the plan chosen and, for Codex, whether its own models stay, both over
// the agent's settings, or a selection loaded from the agent's previous routing; and the model selection
// they come to, which the token form saves with the token too.
import type { AgentEntry, AgentPlan, FacetIntent, ModelSelection } from '../../../client/agents';
import { type NativeModelMode, nativeModelMode, planSelection, selectedPlan } from '../agent-settings';
import { useChoiceOver } from './choice';

export interface ModelChoice {
  planIds: string[];
  chosenPlan: string | null;
  chosenMode: NativeModelMode;
  loadedModel: FacetIntent<ModelSelection> | null;
  model: FacetIntent<ModelSelection> | null;
  setPlan: (plan: string | null) => void;
  setMode: (mode: NativeModelMode | null) => void;
  setLoadedModel: (model: FacetIntent<ModelSelection> | null) => void;
}

export function useModelChoice(entry: AgentEntry, plans: AgentPlan[]): ModelChoice {
  const selection = entry.settings?.current_selection;
  const [plan, setPlan] = useChoiceOver<string>(selection);
  const [mode, setMode] = useChoiceOver<NativeModelMode>(selection);
  const [loadedModel, setLoadedModel] = useChoiceOver<FacetIntent<ModelSelection>>(selection);
  const planIds = plans.map((each) => each.agent_plan_id).filter((id): id is string => typeof id === 'string');
  const chosenPlan = plan ?? selectedPlan(selection) ?? planIds[0] ?? null;
  const chosenMode = mode ?? nativeModelMode(selection);
  const configured = (): FacetIntent<ModelSelection> | null => {
    if (chosenPlan === null) return null;
    const made = planSelection(entry.agent_id, chosenPlan, entry.available_surfaces ?? [], chosenMode);
    return made === null ? null : { intent: 'configure', settings: made };
  };
  return {
    planIds,
    chosenPlan,
    chosenMode,
    loadedModel,
    model: loadedModel ?? configured(),
    setPlan,
    setMode,
    setLoadedModel,
  };
}
