import { useTranslation } from 'react-i18next';
import type { UnconvertedMoney } from './readUnconverted';

export interface UnconvertedNoteProps {
  unconverted: UnconvertedMoney[];
}

/** Says above a page's figures which money they leave out for want of a rate, so a total is never read as complete. */
export function UnconvertedNote({ unconverted }: UnconvertedNoteProps) {
  const { t } = useTranslation('common');
  if (unconverted.length === 0) return null;
  return (
    <div role="alert" className="rounded-lg border border-warning/40 bg-warning/10 px-3 py-2 text-sm text-warning-700">
      <p className="font-medium">{t('unconverted.title')}</p>
      <ul className="mt-1 list-disc pl-5">
        {unconverted.map((u) => (
          <li key={u.currency}>
            {u.firstDay === u.lastDay
              ? t('unconverted.oneDay', { currency: u.currency, day: u.firstDay })
              : t('unconverted.days', { currency: u.currency, first: u.firstDay, last: u.lastDay, count: u.days })}
          </li>
        ))}
      </ul>
    </div>
  );
}
