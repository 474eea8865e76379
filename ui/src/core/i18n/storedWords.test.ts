import { describe, expect, it } from 'vitest';
import { storedWord } from './storedWords';
import { createTestI18n } from './testI18n';

describe('stored words', () => {
  const english = createTestI18n('en-US').getFixedT('en-US', 'funds');
  const chinese = createTestI18n('zh-CN').getFixedT('zh-CN', 'funds');

  it.each([
    ['银行卡', 'Bank card', '银行卡'],
    [' 支付宝 ', 'Alipay', '支付宝'],
    ['运输中', 'In transit', '运输中'],
    ['1688 先采后付', '1688 buy now, pay later', '1688 先采后付'],
    ['否', 'No', '否'],
    ['销售回款', 'Sales collection', '销售回款'],
    ['其他支出', 'Other expenses', '其他支出'],
    // A user's own method and a marketplace stay as they were stored.
    ['招行备用卡', '招行备用卡', '招行备用卡'],
    ['美国站', '美国站', '美国站'],
  ])('%j reads %j in English and %j in Chinese', (word, inEnglish, inChinese) => {
    expect(storedWord(english, word)).toBe(inEnglish);
    expect(storedWord(chinese, word)).toBe(inChinese);
  });

  it('passes values that are not text through untouched', () => {
    expect(storedWord(english, null)).toBeNull();
    expect(storedWord(english, 12)).toBe(12);
  });
});
