import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, type Dispatch, type SetStateAction } from 'react';
import { useOrgId } from '@/core/auth/useOrgId';
import { accountingApi } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { isCompleteDate, type EditorLine } from './voucherLines';

/**
 * Lines on subjects kept in a foreign currency: which subjects those are, and a rate proposed for
 * each such line that has none yet, from the voucher's day. A proposal lands only on a line still
 * without a rate on the same subject, so it never overwrites what the user typed meanwhile.
 */
export function useForeignLines(lines: readonly EditorLine[], voucherDate: string, setLines: Dispatch<SetStateAction<EditorLine[]>>, readOnly: boolean) {
  const orgId = useOrgId();
  const client = useQueryClient();
  const currencies = useQuery({
    queryKey: accountingKeys.subjectCurrencies(orgId),
    queryFn: ({ signal }) => accountingApi.vouchers.subjectCurrencies(signal),
    staleTime: 60_000,
  });
  const kept = currencies.data;
  // Each line, subject and day is asked once: a day without a rate would otherwise be asked again at every keystroke.
  const asked = useRef(new Set<string>());

  useEffect(() => {
    if (readOnly || !kept) return;
    // A line moved to a yuan subject drops what only a foreign line carries.
    if (lines.some((line) => line.rate && !(line.subjectId && kept[line.subjectId])))
      setLines((current) => current.map((line) => (line.rate && !(line.subjectId && kept[line.subjectId]) ? { ...line, originalAmount: '', rate: '' } : line)));
    if (!isCompleteDate(voucherDate)) return;
    for (const line of lines) {
      const currency = line.subjectId ? kept[line.subjectId] : undefined;
      if (!currency || line.rate) continue;
      const ask = `${line.key}|${line.subjectId}|${voucherDate}`;
      if (asked.current.has(ask)) continue;
      asked.current.add(ask);
      const subjectId = line.subjectId;
      client
        .fetchQuery({
          queryKey: accountingKeys.proposedRate(orgId, currency, voucherDate),
          queryFn: ({ signal }) => accountingApi.vouchers.proposedRate(currency, voucherDate, signal),
          staleTime: 60_000,
        })
        .then((rate) => {
          if (rate) setLines((current) => current.map((l) => (l.key === line.key && l.subjectId === subjectId && !l.rate ? { ...l, rate } : l)));
        })
        // No rate for the day: the line's rate stays empty for the user to type, and saving says why.
        .catch(() => undefined);
    }
  }, [lines, voucherDate, kept, readOnly, orgId, client, setLines]);

  return kept ?? {};
}
