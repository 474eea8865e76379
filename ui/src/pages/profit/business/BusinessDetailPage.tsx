import { useMemo } from 'react';
import { useLocation } from 'react-router';
import type { BusinessView } from '@/core/startup/businessLink';
import { ExpensePage } from '@/pages/profit/expense/ExpensePage';
import { BusinessScopeNote } from './BusinessScopeNote';
import { ProfitPeriodView } from './ProfitPeriodView';

function BusinessDetail({ search }: { search: string }) {
  const scope = useMemo(() => new URLSearchParams(search), [search]);
  const view: BusinessView = scope.get('view') === 'costs' ? 'costs' : 'profit';
  return (
    <div className="flex flex-col gap-4">
      <BusinessScopeNote view={view} scope={scope} />
      {view === 'costs' ? <ExpensePage /> : <ProfitPeriodView scope={scope} />}
    </div>
  );
}

/** Where the outside dashboard's links lead: its scope above, the period's settlement lines or the expense book below. */
export function BusinessDetailPage() {
  const { search } = useLocation();
  // A new query is a new destination: everything below starts afresh.
  return <BusinessDetail key={search} search={search} />;
}
