import { useCallback } from 'react';
import { useNavigate } from 'react-router';
import { useTabs } from '@/shell/tabs/useTabs';
import { statementLedgerPath } from '../ledgers/ledgerRoutes';
import type { ReportLine } from './reportApi';

/**
 * Opens the general ledger behind a statement line, for the period the statement shows, in a tab of
 * its own so the statement stays as it was generated.
 */
export function useStatementLedger(period: string | undefined) {
  const tabs = useTabs();
  const navigate = useNavigate();
  return useCallback(
    (line: ReportLine) => {
      const path = period ? statementLedgerPath(line.subjectCodes, period) : undefined;
      if (!path) return;
      if (tabs) tabs.openTab(path);
      else navigate(path);
    },
    [tabs, navigate, period],
  );
}
