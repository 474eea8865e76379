import { describe, expect, it } from 'vitest';
import { addMonthsToDay, monthWeeks, readDayText, readMonthText, thisMonth, todayIso } from './dateText';

describe('readDayText', () => {
  it.each([
    ['', 'zh-CN', ''],
    ['2026-12-14', 'zh-CN', '2026-12-14'],
    ['2026/1/5', 'zh-CN', '2026-01-05'],
    ['2026.01.05', 'en-US', '2026-01-05'],
    ['20260105', 'zh-CN', '2026-01-05'],
    ['2026年1月5日', 'zh-CN', '2026-01-05'],
    ['12/14/2026', 'en-US', '2026-12-14'],
    // Day-first and month-first cannot be told apart, so Chinese reads no slashed American date.
    ['12/14/2026', 'zh-CN', undefined],
    ['2026-02-29', 'zh-CN', undefined],
    ['2024-02-29', 'zh-CN', '2024-02-29'],
    ['2026-13-01', 'en-US', undefined],
    ['2026-12', 'zh-CN', undefined],
    ['0026-12-14', 'zh-CN', undefined],
  ])('%j in %s reads as %j', (text, language, expected) => {
    expect(readDayText(text, language)).toBe(expected);
  });
});

describe('readMonthText', () => {
  it.each([
    ['', 'en-US', ''],
    ['2026-1', 'zh-CN', '2026-01'],
    ['2026年12月', 'zh-CN', '2026-12'],
    ['202612', 'en-US', '2026-12'],
    ['12/2026', 'en-US', '2026-12'],
    ['Dec 2026', 'en-US', '2026-12'],
    ['september 2026', 'en-US', '2026-09'],
    ['Ma 2026', 'en-US', undefined],
    ['Dec 2026', 'zh-CN', undefined],
    ['2026-00', 'zh-CN', undefined],
    ['2026-12-01', 'zh-CN', undefined],
  ])('%j in %s reads as %j', (text, language, expected) => {
    expect(readMonthText(text, language)).toBe(expected);
  });
});

describe('calendar arithmetic', () => {
  it.each([
    ['2026-01-31', 1, '2026-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2026-12-14', 1, '2027-01-14'],
    ['2026-01-15', -1, '2025-12-15'],
  ])('%s plus %i month is %s', (day, months, expected) => {
    expect(addMonthsToDay(day, months)).toBe(expected);
  });

  it('starts weeks on Sunday in English and Monday in Chinese, covering the whole month', () => {
    // 1 December 2026 is a Tuesday.
    const english = monthWeeks(2026, 12, 'en-US');
    const chinese = monthWeeks(2026, 12, 'zh-CN');
    expect(english[0][0]).toBe('2026-11-29');
    expect(chinese[0][0]).toBe('2026-11-30');
    expect(english.at(-1)).toContain('2026-12-31');
    expect(chinese.at(-1)).toContain('2026-12-31');
    expect(english.at(-1)?.[6]).toBe('2027-01-02');
    expect(chinese.at(-1)?.[6]).toBe('2027-01-03');
  });
});

describe('today and this month', () => {
  it.each([
    // 20:00 UTC on 12 December is the 13th in Shanghai and still the 12th in New York.
    { zone: 'Asia/Shanghai', today: '2026-12-13' },
    { zone: 'America/New_York', today: '2026-12-12' },
    // 02:00 UTC on the 13th is still the 12th in Los Angeles.
    { zone: 'America/Los_Angeles', today: '2026-12-12', at: Date.UTC(2026, 11, 13, 2) },
    // 23:00 UTC on 31 December is already January in Shanghai.
    { zone: 'Asia/Shanghai', today: '2027-01-01', at: Date.UTC(2026, 11, 31, 23) },
  ])('come from the local calendar in $zone', ({ zone, today, at = Date.UTC(2026, 11, 12, 20) }) => {
    const saved = process.env.TZ;
    process.env.TZ = zone;
    try {
      expect(todayIso(new Date(at))).toBe(today);
      expect(thisMonth(new Date(at))).toBe(today.slice(0, 7));
    } finally {
      process.env.TZ = saved;
    }
  });
});
