import { centsOf } from '@/core/money/money';
import type { AmountType, OriginalFigure, PeriodRecord, SubjectRecord } from '../accountingApi';

/** One subject's line of the trial balance, amounts in cents. */
export interface BalanceRow {
  id: string;
  subjectId: string;
  subjectCode: string;
  subjectName: string;
  /** The parent's code as the chart gives it, for the totals (see balanceTotals). */
  parentCode: string;
  period: string;
  /** 1 debit; anything else counts as credit. */
  direction: number;
  beginBalance: number;
  debitTotal: number;
  creditTotal: number;
  endBalance: number;
  /** A subject kept in a foreign currency: the same four figures in it, in cents. */
  original?: { currency: string; beginBalance: number; debitTotal: number; creditTotal: number; endBalance: number };
}

export interface BalanceColumns {
  beginDebit: number;
  beginCredit: number;
  debitTotal: number;
  creditTotal: number;
  endDebit: number;
  endCredit: number;
}

const idText = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');
const text = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const isOne = (value: unknown) => value === 1 || value === '1' || value === true;

/**
 * The period a load shows: the chosen one; else (none chosen, or not in the list) the current one;
 * else the one with the greatest code. Ids are compared as text, since the picker hands them over as
 * text while the list may carry numbers.
 */
export function choosePeriod(periods: PeriodRecord[], periodId: string | null): PeriodRecord | undefined {
  const chosen = periodId ? periods.find((p) => idText(p.periodId) === periodId) : undefined;
  if (chosen) return chosen;
  const current = periods.find((p) => isOne(p.isCurrent));
  if (current) return current;
  return [...periods].sort((a, b) => text(b.periodCode).localeCompare(text(a.periodCode)))[0];
}

/**
 * The subjects a load shows: the chosen one, else every enabled subject (status 1 or none); those
 * without a code are left out, as nothing can be asked for them.
 */
export function chooseSubjects(subjects: SubjectRecord[], subjectId: string | null): SubjectRecord[] {
  const kept = subjectId
    ? subjects.filter((s) => idText(s.subjectId) === subjectId)
    : subjects.filter((s) => s.status === null || s.status === undefined || isOne(s.status));
  return kept.filter((s) => text(s.subjectCode).trim() !== '');
}

/** An amount as the service gave it, in cents; 0 when missing or not a number. */

/** The rows of a load, in the subjects' order, each amount looked up by the subject's code. */
export function balanceRows(
  subjects: SubjectRecord[],
  periodCode: string,
  amounts: Record<AmountType, Record<string, unknown>>,
  originals?: Record<AmountType, Record<string, OriginalFigure>>,
): BalanceRow[] {
  return subjects.map((s) => {
    const code = text(s.subjectCode);
    const direction = s.direction === null || s.direction === undefined || s.direction === '' ? 1 : Number(s.direction);
    const kept = originals?.END_BALANCE[code] ?? originals?.BEGIN_BALANCE[code];
    const original = kept && originals
      ? {
          currency: kept.currency,
          beginBalance: originals.BEGIN_BALANCE[code]?.cents ?? 0,
          debitTotal: originals.DEBIT_TOTAL[code]?.cents ?? 0,
          creditTotal: originals.CREDIT_TOTAL[code]?.cents ?? 0,
          endBalance: originals.END_BALANCE[code]?.cents ?? 0,
        }
      : undefined;
    return {
      ...(original ? { original } : {}),
      id: idText(s.subjectId) || code,
      subjectId: idText(s.subjectId),
      subjectCode: code,
      subjectName: text(s.subjectName),
      parentCode: text(s.parentCode),
      period: periodCode,
      direction: Number.isFinite(direction) ? direction : 1,
      beginBalance: centsOf(amounts.BEGIN_BALANCE[code]),
      debitTotal: centsOf(amounts.DEBIT_TOTAL[code]),
      creditTotal: centsOf(amounts.CREDIT_TOTAL[code]),
      endBalance: centsOf(amounts.END_BALANCE[code]),
    };
  });
}

/**
 * A row's six money columns. Balances come signed on the subject's direction; each goes, positive, into
 * the column of the side it is really on, so a liability overdrawn reads as a debit (as trial balances
 * are printed) and the debit and credit totals still agree.
 */
/** The row's figures in its subject's own currency, each on the side it is on; null for a subject kept in yuan. */
export function originalBalanceColumns(row: BalanceRow): BalanceColumns | null {
  return row.original ? balanceColumns({ ...row, ...row.original, original: undefined }) : null;
}

export function balanceColumns(row: BalanceRow): BalanceColumns {
  const debitSubject = row.direction === 1;
  const onDebit = (balance: number) => (balance >= 0) === debitSubject;
  return {
    beginDebit: onDebit(row.beginBalance) ? Math.abs(row.beginBalance) : 0,
    beginCredit: onDebit(row.beginBalance) ? 0 : Math.abs(row.beginBalance),
    debitTotal: row.debitTotal,
    creditTotal: row.creditTotal,
    endDebit: onDebit(row.endBalance) ? Math.abs(row.endBalance) : 0,
    endCredit: onDebit(row.endBalance) ? 0 : Math.abs(row.endBalance),
  };
}

/**
 * The totals bar. A parent subject's balance already holds all of its children, so summing every row
 * would count each amount once per level: only rows with no ancestor among the rows shown are summed
 * (the top-level subjects when the whole chart is shown; the chosen subject when one is). The chart
 * links a child to a shown grandparent through a parent that is not shown (a disabled one).
 */
export function balanceTotals(rows: BalanceRow[], chart: SubjectRecord[] = []): BalanceColumns {
  const shown = new Set(rows.map((r) => r.subjectCode));
  const parentOf = new Map<string, string>(chart.map((s) => [text(s.subjectCode), text(s.parentCode)]));
  for (const r of rows) parentOf.set(r.subjectCode, r.parentCode);
  const hasShownAncestor = (row: BalanceRow) => {
    const seen = new Set<string>([row.subjectCode]);
    for (let code = row.parentCode; code && !seen.has(code); code = parentOf.get(code) ?? '') {
      if (shown.has(code)) return true;
      seen.add(code);
    }
    return false;
  };
  const totals: BalanceColumns = { beginDebit: 0, beginCredit: 0, debitTotal: 0, creditTotal: 0, endDebit: 0, endCredit: 0 };
  for (const row of rows) {
    if (hasShownAncestor(row)) continue;
    const columns = balanceColumns(row);
    for (const key of Object.keys(totals) as (keyof BalanceColumns)[]) totals[key] += columns[key];
  }
  return totals;
}
