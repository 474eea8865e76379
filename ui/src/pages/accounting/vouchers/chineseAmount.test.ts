import { describe, expect, it } from 'vitest';
import { chineseAmount } from './chineseAmount';

describe('amount in capitals', () => {
  it.each([
    { cents: 0, text: '零元整' },
    { cents: 123456, text: '壹仟贰佰叁拾肆元伍角陆分' },
    { cents: 10000, text: '壹佰元整' },
    { cents: 100005, text: '壹仟元零伍分' },
    { cents: 50, text: '伍角整' },
    { cents: 5, text: '伍分' },
    { cents: 1001010, text: '壹万零壹拾元壹角整' },
    { cents: 10000000, text: '壹拾万元整' },
    { cents: 100100000, text: '壹佰万零壹仟元整' },
    { cents: 10000000000, text: '壹亿元整' },
    { cents: 10001000000, text: '壹亿零壹万元整' },
    { cents: 100000000100, text: '壹拾亿零壹元整' },
    { cents: 100000000000000, text: '壹万亿元整' },
    { cents: 999_999_999_999_999, text: '玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分' },
    { cents: -15000, text: '负壹佰伍拾元整' },
    { cents: 2000030, text: '贰万元叁角整' },
  ])('$cents cents → $text', ({ cents, text }) => expect(chineseAmount(cents)).toBe(text));
});
