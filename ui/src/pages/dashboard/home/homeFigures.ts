import { centsOf, centsText, numberOf, sumCents } from '@/core/money/money';
import { inBookCurrency } from '@/pages/funds/account/accountRules';
import type { AccountBalance, MonthTotals, PeriodEntry } from './homeApi';

/** The four groups of figures; each loads, and fails, on its own. */
export type FigureGroup = 'accounts' | 'month' | 'vouchers' | 'periods';

export interface AccountFigures {
  /** Plain decimal text, exact to the cent. */
  total: string;
  count: number;
}

export interface MonthFigures {
  income: string;
  expense: string;
  net: string;
  negative: boolean;
}

export interface PeriodFigures {
  /** The name of the current period; null when none is marked current. */
  current: string | null;
  unclosed: number;
}

export interface HomeFigures {
  accounts: AccountFigures;
  month: MonthFigures;
  draftVouchers: number;
  periods: PeriodFigures;
  failed: Record<FigureGroup, boolean>;
}

// A yuan total: an account kept in another currency is left out, as on the fund accounts page, rather
// than its dollars added in as yuan.
export function accountFigures(accounts: AccountBalance[]): AccountFigures {
  const yuan = accounts.filter((a) => inBookCurrency(a ?? {}));
  return { total: centsText(sumCents(yuan.map((a) => a?.balance))), count: yuan.length };
}

export function monthFigures(totals: MonthTotals): MonthFigures {
  const income = centsOf(totals.insum);
  const expense = centsOf(totals.outsum);
  return { income: centsText(income), expense: centsText(expense), net: centsText(income - expense), negative: income < expense };
}

// Open (1) and closing (2) periods are the ones still to close; a closed period (3) is done, so the
// card's "未结账" count leaves it out.
const UNCLOSED_STATUSES = new Set([1, 2]);

export function periodFigures(periods: PeriodEntry[]): PeriodFigures {
  const current = periods.find((p) => numberOf(p?.isCurrent) === 1);
  return {
    current: current ? String(current.periodName ?? '') : null,
    unclosed: periods.filter((p) => UNCLOSED_STATUSES.has(numberOf(p?.periodStatus))).length,
  };
}

export const EMPTY_FIGURES: HomeFigures = {
  accounts: { total: '0.00', count: 0 },
  month: { income: '0.00', expense: '0.00', net: '0.00', negative: false },
  draftVouchers: 0,
  periods: { current: null, unclosed: 0 },
  failed: { accounts: false, month: false, vouchers: false, periods: false },
};
