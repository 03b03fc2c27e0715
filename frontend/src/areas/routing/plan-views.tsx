// One plan's quality samples and trust, as the daemon reports them.
import { observationRead, readRequest } from '../../client/sessions';
import { CardHeading, FailureView } from '../../components/common';
import { RecordView } from '../../components/record-view';
import { useCommandView } from '../../components/use-command';
import { navigate } from '../../router';
import { t } from '../../texts';

export const qualityQuery = (planId: string) =>
  readRequest('plan_quality', { competence: null, plan_id: planId, unrated_only: false, limit: 50 });

export const trustQuery = (planId: string) => readRequest('plan_trust', { plan_id: planId, revision: 'active', group_by: 'model' });

function ReadView({ id, heading, read }: { id: string; heading: string; read: () => ReturnType<typeof observationRead> }) {
  const { view } = useCommandView(read);
  return (
    <section id={id} class="card">
      <CardHeading text={heading} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' ? <RecordView value={view.value} /> : null}
    </section>
  );
}

export function PlanViews({ planId }: { planId: string }) {
  return (
    <>
      <p>
        <a href="/routing" onClick={(event) => {
          event.preventDefault();
          navigate('/routing');
        }}>
          {t('routing_back')}
        </a>
      </p>
      <h2 data-supplied>{planId}</h2>
      <ReadView id="plan-quality" heading={t('routing_quality')} read={() => observationRead(qualityQuery(planId))} />
      <ReadView id="plan-trust" heading={t('routing_trust')} read={() => observationRead(trustQuery(planId))} />
    </>
  );
}
