// The routing area: the plan catalogue, the editor of a new plan, a plan or a draft, and a plan's quality
// and trust.

// The area's texts, joined to the page's tables before any of its views is drawn.
import '../../messages/routing';
import { useSubpath } from '../../router';
import { planNamesOf } from '../../names';
import { t } from '../../texts';
import type { AreaProps } from '../area-props';
import { PlanCatalog } from './plan-catalog';
import { PlanEditor } from './plan-editor';
import { PlanViews } from './plan-views';

export function RoutingArea({ snapshot }: AreaProps) {
  const [page, id] = useSubpath();
  const decoded = id === undefined ? undefined : decodeURIComponent(id);
  let view;
  if (page === 'new') view = <PlanEditor key="new" target={{ kind: 'new' }} snapshot={snapshot} />;
  else if (page === 'edit' && decoded !== undefined) view = <PlanEditor key={`plan:${decoded}`} target={{ kind: 'plan', id: decoded }} snapshot={snapshot} />;
  else if (page === 'draft' && decoded !== undefined) view = <PlanEditor key={`draft:${decoded}`} target={{ kind: 'draft', id: decoded }} snapshot={snapshot} />;
  else if (page === 'plan' && decoded !== undefined) view = <PlanViews planId={decoded} plans={planNamesOf(snapshot)} />;
  else view = <PlanCatalog snapshot={snapshot} />;
  return (
    <div class="area" data-area="routing" data-layout="column" data-page={page ?? 'catalog'}>
      <h1>{t('routing_heading')}</h1>
      {view}
    </div>
  );
}
