import { describe, expect, it } from 'vitest';
import type { AmazonConnection, FetchOutcome } from './amazonApi';
import { checkForm, formOf, outcomeNotice, parseMarketplaceIds, type ConnectionForm } from './connectionForm';

const connection: AmazonConnection = {
  id: '7',
  shopId: '3',
  shopName: 'Tovrel Home 北美店',
  region: 'na',
  marketplaceIds: ['ATVPDKIKX0DER', 'A2EUQ1WTGCTBG2'],
  clientId: 'set',
  clientSecret: 'set',
  refreshToken: 'set',
  scheduleOn: false,
  needsReauth: false,
  lastFetchAt: null,
  lastError: '',
};

const fresh: ConnectionForm = {
  shopId: '3',
  region: 'na',
  marketplaces: 'ATVPDKIKX0DER',
  clientId: 'amzn1.application-oa2-client.x',
  clientSecret: 'secret',
  refreshToken: 'Atzr|token',
  scheduleOn: true,
};

describe('connection form', () => {
  it.each([
    { text: 'ATVPDKIKX0DER, A2EUQ1WTGCTBG2', ids: ['ATVPDKIKX0DER', 'A2EUQ1WTGCTBG2'] },
    { text: ' atvpdkikx0der，A2EUQ1WTGCTBG2、\nATVPDKIKX0DER ', ids: ['ATVPDKIKX0DER', 'A2EUQ1WTGCTBG2'] },
    { text: ' , ', ids: [] },
  ])('reads marketplace ids from "$text"', ({ text, ids }) => expect(parseMarketplaceIds(text)).toEqual(ids));

  it('opens an edit with the stored settings and no credential in any field', () => {
    const form = formOf({ shopId: '3', shopName: connection.shopName, connection });
    expect(form).toEqual({ ...fresh, connectionId: '7', marketplaces: 'ATVPDKIKX0DER, A2EUQ1WTGCTBG2', clientId: '', clientSecret: '', refreshToken: '', scheduleOn: false });
  });

  it.each([
    { change: { region: '' as const }, problem: 'region' },
    { change: { marketplaces: '  ' }, problem: 'marketplaces' },
    { change: { marketplaces: 'US' }, problem: 'marketplaceInvalid' },
    { change: { clientSecret: ' ' }, problem: 'clientSecret' },
    { change: { refreshToken: '' }, problem: 'refreshToken' },
  ])('refuses a new connection with $problem missing or wrong', ({ change, problem }) =>
    expect(checkForm({ ...fresh, ...change })).toEqual({ problem }));

  it('sends a new connection whole, for its store', () => {
    expect(checkForm(fresh)).toEqual({
      body: {
        shopId: '3',
        region: 'na',
        marketplaceIds: ['ATVPDKIKX0DER'],
        clientId: 'amzn1.application-oa2-client.x',
        clientSecret: 'secret',
        refreshToken: 'Atzr|token',
        scheduleOn: true,
      },
    });
  });

  it('leaves blank credentials out of an edit, so the stored ones are kept', () => {
    const form = { ...formOf({ shopId: '3', shopName: connection.shopName, connection }), refreshToken: ' Atzr|new ' };
    expect(checkForm(form)).toEqual({
      body: { region: 'na', marketplaceIds: ['ATVPDKIKX0DER', 'A2EUQ1WTGCTBG2'], refreshToken: 'Atzr|new', scheduleOn: false },
    });
  });
});

describe('fetch outcome', () => {
  const outcome = (o: Partial<FetchOutcome>): FetchOutcome => ({ imported: 0, skipped: 0, review: 0, pending: 0, batches: [], error: '', connection, ...o });
  it.each([
    { o: { imported: 2, skipped: 1 }, notice: { color: 'success', key: 'fetch.importedSkipped', values: { imported: 2, skipped: 1 }, pending: 0 } },
    { o: { imported: 1 }, notice: { color: 'success', key: 'fetch.imported', values: { imported: 1, skipped: 0 }, pending: 0 } },
    { o: { skipped: 3, pending: 2 }, notice: { color: 'success', key: 'fetch.nothingNew', values: { imported: 0, skipped: 3 }, pending: 2 } },
    { o: { error: '需要重新授权' }, notice: { color: 'danger', message: '需要重新授权' } },
    // The review note is also the connection's error text; the count says more than repeating it.
    {
      o: { imported: 1, review: 1, error: '有 1 份报告存在错误或冲突' },
      notice: { color: 'warning', key: 'fetch.review', values: { review: 1, imported: 1 }, pending: 0 },
    },
  ])('tells $o as $notice.color', ({ o, notice }) => expect(outcomeNotice(outcome(o))).toEqual(notice));
});
