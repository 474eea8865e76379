import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';

export type LedgerView = 'list' | 'book';

export interface LedgerViewSwitchProps {
  value: LedgerView;
  onChange: (view: LedgerView) => void;
}

/** The list the ledger pages always had, or the same ledger ruled as a book. */
export function LedgerViewSwitch({ value, onChange }: LedgerViewSwitchProps) {
  const { t } = useTranslation('ledger');
  return (
    <div role="radiogroup" aria-label={t('book.view')} className="inline-flex self-start rounded-lg border border-divider p-0.5">
      {(['list', 'book'] as const).map((view) => (
        <button
          key={view}
          type="button"
          role="radio"
          aria-checked={value === view}
          onClick={() => onChange(view)}
          className={cn('rounded-md px-3 py-1 text-sm', value === view ? 'bg-primary text-primary-foreground' : 'text-default-600 hover:bg-default-100')}
        >
          {t(`book.views.${view}`)}
        </button>
      ))}
    </div>
  );
}
