import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { pickerKeys, pickerListOf } from '@/components/pickers/pickerQueries';
import { SUBJECT_PICKER_PATH } from '@/components/pickers/SubjectPicker';
import { api } from '@/core/api/api';
import { storageKeys } from '@/core/auth/storageKeys';
import { useOrgId } from '@/core/auth/useOrgId';
import type { VoucherRecord } from '../accountingApi';
import { centsOf, fieldText } from '@/core/money/money';
import { chineseAmount } from './chineseAmount';
import { subjectPaths, type SubjectEntry } from './subjectOptions';

export interface VoucherPrintProps {
  vouchers: VoucherRecord[];
  /** Called once the print dialog has closed. */
  onDone: () => void;
}

function companyName(): string {
  try {
    return window.localStorage.getItem(storageKeys.companyName) ?? '';
  } catch {
    return '';
  }
}

const shown = (cents: number) => (cents === 0 ? '' : fieldText(cents));
// Paper vouchers have a fixed number of lines; short vouchers keep the form's shape.
const PRINTED_LINES = 5;

/** One voucher in the 记账凭证 layout: heading, company, word and number, date, lines, totals, signatures. */
function PrintedVoucher({ voucher, company, paths }: { voucher: VoucherRecord; company: string; paths: Map<string, string> }) {
  const { t } = useTranslation('vouchers');
  const entries = voucher.entries ?? [];
  const debit = entries.reduce((sum, entry) => sum + centsOf(entry.debitAmount), 0);
  const credit = entries.reduce((sum, entry) => sum + centsOf(entry.creditAmount), 0);
  const blank = Math.max(0, PRINTED_LINES - entries.length);
  return (
    <section className="voucher-print-sheet" data-testid="printed-voucher">
      <h1>{t('print.title')}</h1>
      <div className="voucher-print-meta">
        <span>{t('print.company', { name: company })}</span>
        <span>{t('print.date', { date: voucher.voucherDate ?? '' })}</span>
        <span>{t('print.number', { label: `${voucher.voucherType ?? ''}-${voucher.voucherNo ?? ''}` })}</span>
      </div>
      <table className="voucher-print-table">
        <thead>
          <tr>
            <th style={{ width: '28%' }}>{t('print.summary')}</th>
            <th style={{ width: '36%' }}>{t('print.subject')}</th>
            <th style={{ width: '18%' }}>{t('print.debit')}</th>
            <th style={{ width: '18%' }}>{t('print.credit')}</th>
          </tr>
        </thead>
        <tbody>
          {entries.map((entry, index) => (
            <tr key={String(entry.entryId ?? index)}>
              <td>{entry.summary ?? ''}</td>
              <td>
                {[(entry as { subjectCode?: string | null }).subjectCode, paths.get(String(entry.subjectId)) ?? entry.subjectName].filter(Boolean).join(' ')}
              </td>
              <td className="amount">{shown(centsOf(entry.debitAmount))}</td>
              <td className="amount">{shown(centsOf(entry.creditAmount))}</td>
            </tr>
          ))}
          {Array.from({ length: blank }, (_, index) => (
            <tr key={`blank-${index}`} aria-hidden>
              <td>&nbsp;</td>
              <td />
              <td />
              <td />
            </tr>
          ))}
          <tr className="voucher-print-total">
            <td colSpan={2}>{t('print.total', { capital: chineseAmount(debit) })}</td>
            <td className="amount">{fieldText(debit)}</td>
            <td className="amount">{fieldText(credit)}</td>
          </tr>
        </tbody>
      </table>
      <div className="voucher-print-signatures">
        <span>{t('print.attachments', { count: voucher.attachmentCount ?? 0 })}</span>
        <span>{t('print.preparer', { name: voucher.preparerBy ?? '' })}</span>
        <span>{t('print.auditor', { name: voucher.auditorBy ?? '' })}</span>
        <span>{t('print.poster', { name: voucher.postedBy ?? '' })}</span>
      </div>
    </section>
  );
}

/**
 * Vouchers as they go on paper, through the system print dialog (which also saves a PDF): mounted
 * beside the interface only while printing, so the print stylesheet hides everything else.
 */
export function VoucherPrint({ vouchers, onDone }: VoucherPrintProps) {
  const client = useQueryClient();
  const orgId = useOrgId();
  // The lines name their subjects by the whole path, so the chart comes first (from the pickers' cache
  // when the editor has it); without it the leaf names still print rather than nothing at all.
  const [paths, setPaths] = useState<Map<string, string> | null>(null);
  useEffect(() => {
    let live = true;
    client
      .fetchQuery({
        queryKey: pickerKeys.list(orgId, SUBJECT_PICKER_PATH),
        queryFn: ({ signal }) => api.request(SUBJECT_PICKER_PATH, { signal }).then(pickerListOf),
        staleTime: Infinity,
      })
      .then(
        (items) => live && setPaths(subjectPaths(items as SubjectEntry[])),
        () => live && setPaths(new Map()),
      );
    return () => {
      live = false;
    };
  }, [client, orgId]);
  useEffect(() => {
    if (!paths) return;
    // window.print() returns when the dialog closes; the copy is in the document by then.
    window.print();
    onDone();
  }, [paths, onDone]);
  const company = companyName();
  if (!paths) return null;
  return createPortal(
    <div className="voucher-print" data-testid="voucher-print">
      {vouchers.map((voucher) => (
        <PrintedVoucher key={String(voucher.voucherId)} voucher={voucher} company={company} paths={paths} />
      ))}
    </div>,
    document.body,
  );
}
