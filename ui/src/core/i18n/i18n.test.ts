import { beforeEach, describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { HttpBackendOptions } from 'i18next-http-backend';
import { createI18n, currentLanguage, setLanguage, toggleLanguage } from './i18n';
import { LANGUAGE_STORAGE_KEY, NAMESPACES } from './languages';

const localesDir = resolve(__dirname, '../../../locales');

type Files = Record<string, unknown>;

/** A loader over an in-memory file table; a missing file answers 404 like the host does. */
function backend(files: Files, requested: string[] = []): HttpBackendOptions {
  return {
    request: (_options, url, _payload, callback) => {
      requested.push(url);
      const data = files[url];
      if (data === undefined) callback(null, { status: 404, data: '' });
      else callback(null, { status: 200, data: typeof data === 'string' ? data : JSON.stringify(data) });
    },
  };
}

function realFiles(): Files {
  const files: Files = {};
  for (const lng of ['zh-CN', 'en-US']) {
    for (const file of readdirSync(`${localesDir}/${lng}`)) files[`/locales/${lng}/${file}`] = readFileSync(`${localesDir}/${lng}/${file}`, 'utf8');
  }
  return files;
}

beforeEach(() => localStorage.clear());

describe('lookup order', () => {
  const files: Files = {
    '/locales/zh-CN/common.json': { both: '中文', onlyZh: '只有中文', greet: '你好 {{name}}' },
    '/locales/en-US/common.json': { both: 'English', greet: 'Hello {{name}}' },
    // A broken file must behave like an empty namespace, not stop start-up.
    '/locales/en-US/funds.json': '{ not json',
    '/locales/zh-CN/funds.json': { title: '资金' },
  };

  it.each([
    { key: 'both', options: {}, expected: 'English', why: 'current language first' },
    { key: 'onlyZh', options: {}, expected: '只有中文', why: 'then zh-CN' },
    { key: 'missing', options: { defaultValue: '默认' }, expected: '默认', why: 'then the default value' },
    { key: 'deep.missing', options: {}, expected: 'deep.missing', why: 'then the key itself' },
    { key: 'funds:title', options: {}, expected: '资金', why: 'an unreadable file falls back to zh-CN' },
  ])('$why', async ({ key, options, expected }) => {
    const i18n = await createI18n({ language: 'en-US', backend: backend(files) });
    expect(i18n.t(key, options)).toBe(expected);
  });

  it('inserts placeholder values as plain text, without HTML escaping', async () => {
    const i18n = await createI18n({ language: 'en-US', backend: backend(files) });
    expect(i18n.t('greet', { name: '<b>A&B</b>' })).toBe('Hello <b>A&B</b>');
  });

  it('groups the thousands of counts written into a text, never of ids or years, and still picks the plural by the count', async () => {
    const i18n = await createI18n({ language: 'en-US', backend: backend(realFiles()) });
    expect(i18n.t('dataTable.rangeText', { start: '1', end: '20', total: 6010 })).toBe('1-20 of 6,010');
    expect(i18n.t('ledger:reportGenerate.unpostedVouchers', { count: 1360 })).toMatch(/^1,360 vouchers of this period/);
    expect(i18n.t('ledger:reportGenerate.unpostedVouchers', { count: 1 })).toMatch(/^1 voucher of this period/);
    const zh = await createI18n({ language: 'zh-CN', backend: backend(realFiles()) });
    expect(zh.t('settings:periods.toast.initSuccess', { year: 2026 })).toBe('2026 年度期间初始化成功');
    expect(zh.t('vouchers:list.approvePartial', { total: 12000, done: 1500 })).toBe('选中 12,000 张凭证，服务只审核了 1,500 张，请核对列表');
  });

  it('requests every namespace for the language and for zh-CN at start, and only those', async () => {
    const requested: string[] = [];
    await createI18n({ language: 'en-US', backend: backend(files, requested) });
    expect(new Set(requested)).toEqual(
      new Set(NAMESPACES.flatMap((ns) => [`/locales/en-US/${ns}.json`, `/locales/zh-CN/${ns}.json`])),
    );
  });

  it('treats an unknown stored language as zh-CN without requesting its files', async () => {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, 'fr-FR');
    const requested: string[] = [];
    const i18n = await createI18n({ backend: backend(files, requested) });
    expect(i18n.t('both')).toBe('中文');
    expect(requested.some((url) => url.includes('fr'))).toBe(false);
  });
});

describe('the shipped resource files', () => {
  it.each([
    { lng: 'zh-CN', text: '第 21-40 条 / 共 95 条' },
    { lng: 'en-US', text: '21-40 of 95' },
  ])('fill dataTable.rangeText in $lng', async ({ lng, text }) => {
    const i18n = await createI18n({ language: lng, backend: backend(realFiles()) });
    expect(i18n.t('dataTable.rangeText', { start: 21, end: 40, total: 95 })).toBe(text);
  });

  it.each([
    { lng: 'en-US', count: 1, text: '1 request' },
    { lng: 'en-US', count: 3, text: '3 requests' },
    { lng: 'zh-CN', count: 1, text: '1 笔请款' },
  ])('count $count in $lng reads "$text"', async ({ lng, count, text }) => {
    const i18n = await createI18n({ language: lng, backend: backend(realFiles()) });
    expect(i18n.t('paymentPool.formCount', { ns: 'funds', n: count, count })).toBe(text);
  });

  it('define the same keys in both languages for every namespace', () => {
    const keys = (node: unknown, prefix = ''): string[] =>
      typeof node === 'object' && node !== null
        ? Object.entries(node).flatMap(([name, child]) => keys(child, `${prefix}${name}.`))
        : [prefix.slice(0, -1)];
    for (const ns of NAMESPACES) {
      const zh = JSON.parse(readFileSync(`${localesDir}/zh-CN/${ns}.json`, 'utf8'));
      const en = JSON.parse(readFileSync(`${localesDir}/en-US/${ns}.json`, 'utf8'));
      // English writes a singular ("1 request") beside a key's text; Chinese has no such form.
      const enKeys = keys(en);
      const singulars = enKeys.filter((key) => key.endsWith('_one') && enKeys.includes(key.slice(0, -'_one'.length)));
      expect(enKeys.filter((key) => !singulars.includes(key)).sort(), ns).toEqual(keys(zh).sort());
    }
  });
});

describe('switching language', () => {
  it('starts in zh-CN with nothing stored, and a switch re-translates at once and is stored', async () => {
    const i18n = await createI18n({ backend: backend(realFiles()) });
    expect(currentLanguage(i18n)).toBe('zh-CN');
    expect(i18n.t('app.initializing')).toBe('加载中…');

    await setLanguage('en-US', i18n);
    expect(i18n.t('app.initializing')).toBe('Loading…');
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en-US');
    expect(document.documentElement.lang).toBe('en-US');

    // A restart reads the stored choice.
    const restarted = await createI18n({ backend: backend(realFiles()) });
    expect(restarted.t('nav:logout')).toBe('Sign Out');
  });

  it('toggles between the two languages', async () => {
    const i18n = await createI18n({ language: 'en-US', backend: backend(realFiles()) });
    await toggleLanguage(i18n);
    expect(currentLanguage(i18n)).toBe('zh-CN');
    await toggleLanguage(i18n);
    expect(currentLanguage(i18n)).toBe('en-US');
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en-US');
  });
});
