import type { TFunction } from 'i18next';
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';

/**
 * Words the service stores in Chinese because they arrive that way (1688's bill files) or because it seeds
 * them (the payment methods and journal items every organisation starts with). A user's own names (a method they added, a
 * marketplace, a period) are not listed and show as stored.
 */
const STORED_WORDS: Record<string, string> = {
  银行卡: 'paymentMethod.bankCard',
  支付宝: 'paymentMethod.alipay',
  微信: 'paymentMethod.wechat',
  现金: 'paymentMethod.cash',
  其他: 'paymentMethod.other',
  运输中: 'shipment.inTransit',
  已到港: 'shipment.arrived',
  先采后付: 'alibaba.buyNowPayLater',
  '1688 先采后付': 'alibaba.buyNowPayLater1688',
  主动还款: 'alibaba.earlyRepayment',
  支付宝余额: 'alibaba.alipayBalance',
  是: 'answer.yes',
  否: 'answer.no',
  // The fund journal's built-in items, which the service books documents and opening balances to and
  // never lets anyone rename.
  期初余额: 'feeItem.opening',
  销售回款: 'feeItem.salesCollection',
  采购货款: 'feeItem.purchaseGoods',
  物流运费: 'feeItem.freight',
  平台费用: 'feeItem.platformFees',
  广告推广: 'feeItem.advertising',
  工资社保: 'feeItem.payroll',
  房租水电: 'feeItem.rentUtilities',
  办公费用: 'feeItem.office',
  税费: 'feeItem.taxes',
  其他收入: 'feeItem.otherIncome',
  其他支出: 'feeItem.otherExpense',
  收款: 'feeItem.receipt',
  采购付款: 'feeItem.purchasePayment',
};

/** The key of a stored word's text, or undefined for a word that is someone's own name. */
export const storedWordKey = (word: string) => STORED_WORDS[word.trim()];

/** A stored word in the language of `t` (any namespace); any other value is returned as it is. */
export function storedWord<T>(t: TFunction, word: T): T | string {
  const key = typeof word === 'string' ? storedWordKey(word) : undefined;
  return key ? t(`storedWords.${key}`, { ns: 'selectors' }) : word;
}

/** storedWord for a component, re-rendered on a language switch. */
export function useStoredWord() {
  const { t } = useTranslation('selectors');
  return useCallback(<T,>(word: T) => storedWord(t, word), [t]);
}
