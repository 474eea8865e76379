import { useEffect } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { storageKeys } from '@/core/auth/storageKeys';
import type { ReportLine } from './reportApi';
import type { AmountUnit } from './reportFormat';
import { StatementTable } from './StatementTable';

export interface StatementPrintProps {
  title: string;
  periodLabel: string;
  unit: AmountUnit;
  lines: ReportLine[];
  texts: 'reportItems' | 'reportGenerate';
  /** Called once the print dialog has closed. */
  onDone: () => void;
  comparison?: string;
}

function companyName(): string {
  try {
    return window.localStorage.getItem(storageKeys.companyName) ?? '';
  } catch {
    return '';
  }
}

/**
 * The statement as it goes on paper: mounted beside the interface only while printing, so the print
 * stylesheet can hide everything else (rail, tabs, controls) and a second open statement tab prints
 * nothing of its own.
 */
export function StatementPrint({ title, periodLabel, unit, lines, texts, onDone, comparison }: StatementPrintProps) {
  const { t } = useTranslation('ledger');
  useEffect(() => {
    // window.print() returns when the dialog closes; the copy is in the document by then.
    window.print();
    onDone();
  }, [onDone]);
  const company = companyName();
  return createPortal(
    <div className="statement-print" data-testid="statement-print">
      <h1>{title}</h1>
      <p className="statement-print-meta">
        {company && <span>{t('reportPrint.company', { name: company })}</span>}
        <span>{t('reportPrint.period', { period: periodLabel })}</span>
        <span>{t('reportPrint.unit', { unit: t(`${texts}.amountUnit.${unit}`) })}</span>
      </p>
      <StatementTable lines={lines} unit={unit} texts={texts} comparison={comparison} />
    </div>,
    document.body,
  );
}
