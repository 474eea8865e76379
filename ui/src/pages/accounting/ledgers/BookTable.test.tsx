import { screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import type { BookRow } from './bookApi';
import { BookTable } from './BookTable';

const rows: BookRow[] = [
  { rowKind: 'OPENING', period: '203206', voucherDate: '2032-06-01', summary: '期初余额', debitCents: 0, creditCents: 0, balanceCents: 0, balanceSide: '平', originalBalanceCents: 0, originalBalanceSide: '平' },
  { rowKind: 'ENTRY', period: '203206', voucherDate: '2032-06-11', voucherType: '记', voucherNo: '051', summary: '美元往来', debitCents: 71000, creditCents: 0, balanceCents: 71000, balanceSide: '借', originalDebitCents: 10000, originalCreditCents: 0, originalBalanceCents: 10000, originalBalanceSide: '借' },
  { rowKind: 'MONTH_TOTAL', period: '203206', voucherDate: '2032-06-30', summary: '本月合计', debitCents: 71000, creditCents: 21600, balanceCents: 49400, balanceSide: '借', originalDebitCents: 10000, originalCreditCents: 3000, originalBalanceCents: 7000, originalBalanceSide: '借' },
];
const lines = rows.map((row) => ({ kind: 'row' as const, row }));
const cellsOf = (name: string) => within(screen.getByRole('cell', { name }).closest('tr') as HTMLElement).getAllByRole('cell').map((c) => c.textContent);

describe('BookTable', () => {
  it('shows the amounts in the subject currency beside the yuan, an entry only on its own side', async () => {
    await renderWithI18n(<BookTable lines={lines} withVoucher currency="USD" ariaLabel="明细分类账" />);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual([
      '日期', '凭证字号', '摘要', '借方', '贷方', '原币借方（USD）', '原币贷方（USD）', '借或贷', '余额', '原币余额（USD）',
    ]);
    expect(cellsOf('美元往来')).toEqual(['2032-06-11', '记-051', '美元往来', '710.00', '', '100.00', '', '借', '710.00', '100.00']);
    expect(cellsOf('本月合计')).toEqual(['2032-06-30', '', '本月合计', '710.00', '216.00', '100.00', '30.00', '借', '494.00', '70.00']);
  });

  it('has no original columns for a subject kept in yuan', async () => {
    await renderWithI18n(<BookTable lines={lines} withVoucher={false} ariaLabel="总分类账" />);
    expect(screen.getAllByRole('columnheader')).toHaveLength(6);
  });
});
