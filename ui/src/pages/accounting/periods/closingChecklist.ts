import type { TFunction } from 'i18next';
import type { ReturnTo } from '../accountingRoutes';
import type { ClosingChecklist, FundsCheck } from './periodsApi';

export type ChecklistItemKey = 'unpostedVouchers' | 'settlements' | 'rates' | 'monthEnd';
export const CHECKLIST_ITEMS: ChecklistItemKey[] = ['unpostedVouchers', 'settlements', 'rates', 'monthEnd'];

/** Where an item is fixed: a path in the tab's router and the state that page opens with. */
export type ChecklistLink = ReturnTo;

/** The voucher list narrowed to the period's month, and to the one status when every unposted voucher shares it. */
export function unpostedVouchersLink(list: ClosingChecklist): ChecklistLink {
  const month = list.startDate.slice(0, 7);
  const statuses = list.unpostedVouchers.statuses;
  return {
    path: '/accounting/vouchers',
    state: {
      listFilter: { pageNum: 1, voucherDateStart: month, voucherDateEnd: month, voucherStatus: statuses.length === 1 ? String(statuses[0]) : '' },
    },
  };
}

/** The settlement centre's settlement tab, filtered to the month's deposits not yet in the books. */
export function settlementsLink(list: ClosingChecklist): ChecklistLink {
  return { path: '/settlement/center', state: { settlementTab: { month: list.settlements.month, notPosted: true } } };
}

export const RATES_LINK: ChecklistLink = { path: '/recon/exchange-rate' };

export const FUNDS_LINK: ChecklistLink = { path: '/funds/books' };

/** The funds comparison as an item: not checked (null) while it cannot be read, never a pass it did not make. */
export function fundsItem(check: FundsCheck | null | undefined, t: TFunction<'settings'>): { verdict: 'ok' | 'failing' | 'unavailable'; text: string } {
  if (!check) return { verdict: 'unavailable', text: t('periods.monthEnd.items.funds.unavailable') };
  if (check.disagreeing === 0 && check.unbooked === 0) return { verdict: 'ok', text: t('periods.monthEnd.items.funds.ok') };
  return { verdict: 'failing', text: t('periods.monthEnd.items.funds.failing', { accounts: check.disagreeing, documents: check.unbooked }) };
}

/** One line per failing item, in the list's order (the funds comparison last), as the closing question names them. */
export function failingItemTexts(list: ClosingChecklist, t: TFunction<'settings'>, funds?: FundsCheck | null): string[] {
  const lines = CHECKLIST_ITEMS.filter((key) => !list[key].ok).map((key) => checklistItemText(list, key, t));
  const money = fundsItem(funds, t);
  return money.verdict === 'failing' ? [...lines, money.text] : lines;
}

export function checklistItemText(list: ClosingChecklist, key: ChecklistItemKey, t: TFunction<'settings'>): string {
  const base = `periods.monthEnd.items.${key}`;
  if (list[key].ok) return t(`${base}.ok`);
  switch (key) {
    case 'unpostedVouchers': {
      const shown = list.unpostedVouchers.vouchers.map((v) => v.voucherLabel);
      const more = list.unpostedVouchers.count > shown.length ? t('periods.monthEnd.more') : '';
      return t(`${base}.failing`, { n: list.unpostedVouchers.count, labels: shown.join(t('periods.monthEnd.separator')) + more });
    }
    case 'settlements':
      return t(`${base}.failing`, { n: list.settlements.count });
    case 'rates':
      return t(`${base}.failing`, {
        list: list.rates.missing
          .map((m) => t('periods.monthEnd.items.rates.item', { currency: m.currency, days: m.days.join(t('periods.monthEnd.separator')) }))
          .join(t('periods.monthEnd.separator')),
      });
    case 'monthEnd':
      return t(`${base}.failing`, {
        kinds: list.monthEnd.vouchers
          .filter((v) => v.state === 'missing' || v.state === 'unposted' || v.state === 'noRate')
          .map((v) => t(`periods.monthEnd.kind.${v.kind}`))
          .join(t('periods.monthEnd.separator')),
      });
  }
}
