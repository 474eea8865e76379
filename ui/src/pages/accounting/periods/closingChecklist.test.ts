import { describe, expect, it } from 'vitest';
import type { TFunction } from 'i18next';
import { createTestI18n } from '@/core/i18n/testI18n';
import { failingItemTexts, fundsItem, unpostedVouchersLink } from './closingChecklist';
import type { ClosingChecklist } from './periodsApi';

const passing: ClosingChecklist = {
  periodId: '3',
  periodCode: '202603',
  periodName: '2026年3月',
  startDate: '2026-03-01',
  endDate: '2026-03-31',
  failing: 0,
  unpostedVouchers: { ok: true, count: 0, statuses: [], vouchers: [] },
  settlements: { ok: true, count: 0, month: '2026-03' },
  rates: { ok: true, missing: [] },
  monthEnd: {
    ok: true,
    vouchers: [
      { kind: 'cost_of_goods', state: 'notNeeded', voucher: null },
      { kind: 'revaluation', state: 'posted', voucher: { voucherId: '9', voucherLabel: '记-9', voucherStatus: 3 } },
      { kind: 'profit_and_loss', state: 'posted', voucher: { voucherId: '10', voucherLabel: '转-1', voucherStatus: 3 } },
    ],
  },
  funds: { ok: null, available: false },
};

const tOf = (language = 'zh-CN') => createTestI18n(language).getFixedT(language, 'settings') as TFunction<'settings'>;
const voucher = (n: number, voucherStatus: number) => ({ voucherId: String(n), voucherLabel: `记-${n}`, voucherStatus });

describe('closing checklist', () => {
  it('names nothing when every item passes, and does not count the funds comparison it cannot make', () => {
    expect(failingItemTexts(passing, tOf())).toEqual([]);
  });

  it('names each failing item in list order with what fails in it', () => {
    const failing: ClosingChecklist = {
      ...passing,
      unpostedVouchers: { ok: false, count: 3, statuses: [0, 1], vouchers: [voucher(4, 0), voucher(7, 1)] },
      rates: { ok: false, missing: [{ currency: 'USD', days: ['2026-03-31'] }, { currency: 'EUR', days: ['2026-03-02', '2026-03-17'] }] },
      monthEnd: {
        ok: false,
        vouchers: [
          { kind: 'cost_of_goods', state: 'missing', voucher: null },
          { kind: 'revaluation', state: 'noRate', voucher: null },
          { kind: 'profit_and_loss', state: 'unposted', voucher: voucher(8, 1) },
        ],
      },
    };
    expect(failingItemTexts(failing, tOf())).toEqual([
      '本期还有 3 张凭证未过账：记-4、记-7 等',
      '缺少汇率：USD（2026-03-31）、EUR（2026-03-02、2026-03-17）',
      '未生成或未过账：结转销售成本、期末调汇、结转损益',
    ]);
    expect(failingItemTexts(failing, tOf('en-US'))[0]).toBe('Vouchers of the period not yet posted (3): 记-4, 记-7 and more');
  });

  it.each([
    { funds: null, verdict: 'unavailable', named: [] },
    { funds: { disagreeing: 0, unbooked: 0 }, verdict: 'ok', named: [] },
    { funds: { disagreeing: 1, unbooked: 2 }, verdict: 'failing', named: ['1 个资金账户与科目余额不符，2 张单据未入账'] },
  ] as const)('counts the funds comparison only when it was read and fails ($verdict)', ({ funds, verdict, named }) => {
    expect(fundsItem(funds, tOf()).verdict).toBe(verdict);
    expect(failingItemTexts(passing, tOf(), funds)).toEqual(named);
  });

  it.each([
    { statuses: [1], voucherStatus: '1' },
    { statuses: [0, 2], voucherStatus: '' },
  ])('links the unposted vouchers to the month, by status only when they share one ($statuses)', ({ statuses, voucherStatus }) => {
    const link = unpostedVouchersLink({ ...passing, unpostedVouchers: { ok: false, count: 2, statuses, vouchers: [] } });
    expect(link).toEqual({
      path: '/accounting/vouchers',
      state: { listFilter: { pageNum: 1, voucherDateStart: '2026-03', voucherDateEnd: '2026-03', voucherStatus } },
    });
  });
});
