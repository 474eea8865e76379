import type { ReactNode } from 'react';
import type { PeriodAnswer, PeriodLine } from './periodApi';
import { formatPostedTime, zoneOfLine } from './postedTime';

export interface PeriodLineColumn {
  header: string;
  cell: (line: PeriodLine, period: PeriodAnswer['period']) => ReactNode;
  className?: string;
}

const twoLines = (first: ReactNode, second: ReactNode, mutedSecond = false) => (
  <>
    {first}
    <br />
    <span className={mutedSecond ? 'text-default-500' : undefined}>{second}</span>
  </>
);

export const periodLineColumns: PeriodLineColumn[] = [
  { header: '入账时间（所选时区）', cell: (l, p) => formatPostedTime(l.posted_date, zoneOfLine(p, l.marketplace_id)), className: 'whitespace-nowrap' },
  { header: '店铺 / 站点', cell: (l) => twoLines(l.shop_id, l.marketplace_id || '—') },
  { header: '商品 / 订单', cell: (l) => twoLines(l.sku || l.asin || '—', l.order_id || '—', true) },
  { header: '收支项目', cell: (l) => twoLines(l.transaction_type, l.amount_description) },
  { header: '金额', cell: (l) => `${l.currency || '—'} ${l.amount}`, className: 'whitespace-nowrap text-right tabular-nums' },
];
