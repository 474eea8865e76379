import { api, type Query } from '@/core/api/api';
import { centsOf } from '@/core/money/money';

/*
 * Every call the accounting pages make, with the shapes the service answers. Pages and hooks call
 * these functions and never build a request path; reads take the abort signal the query hands them,
 * so a request whose answer nobody waits for any more is cancelled.
 */

const VOUCHERS = 'finance/accounting/vouchers';
const ENTRIES = 'finance/accounting/entries';
const GENERAL_LEDGER = 'finance/accounting/general-ledger';
const DETAIL_LEDGER = 'finance/accounting/detail-ledger';
const SUBJECT_BALANCE = 'finance/accounting/subject-balance';
const SUBJECTS = 'finance/accounting/subjects';
const PERIODS = 'finance/accounting/periods';

/** An entry line as the service sends it inside a voucher. Identifiers arrive as text or numbers. */
export interface VoucherEntryRecord {
  entryId?: string | number | null;
  entryNo?: number | null;
  summary?: string | null;
  subjectId?: string | number | null;
  subjectName?: string | null;
  debitAmount?: number | string | null;
  creditAmount?: number | string | null;
  /** Lines of subjects kept in a foreign currency: its code, the amount in it and the rate, as decimal text. */
  currency?: string | null;
  originalAmount?: string | null;
  rate?: string | null;
  /** The auxiliary tag: the type and the item of it the line names. */
  auxiliaryType?: string | number | null;
  auxiliaryId?: string | number | null;
}

/** The kinds of document a voucher is drafted from. */
export type VoucherSourceKind = 'settlement' | 'payment' | 'receipt' | 'journal' | 'platform';

/**
 * The document a voucher was drafted from: a settlement by its id, a payment or receipt by its number, a journal
 * entry by its id with its account and day, a platform payout by its record id.
 */
export interface VoucherSource {
  kind: VoucherSourceKind;
  ref: string;
  accountId?: string | null;
  day?: string | null;
}

/** A voucher as the list and the load call send it. */
export interface VoucherRecord {
  voucherId: string | number;
  voucherType?: string | null;
  voucherNo?: string | null;
  voucherDate?: string | null;
  voucherStatus?: number | null;
  attachmentCount?: number | null;
  originalDocNo?: string | null;
  preparerBy?: string | null;
  auditorBy?: string | null;
  remark?: string | null;
  createdTime?: string | null;
  postedBy?: string | null;
  /** A reversal names the voucher it cancels; a reversed voucher names its reversal. */
  reversalOfId?: string | number | null;
  reversalOfLabel?: string | null;
  reversedById?: string | number | null;
  reversedByLabel?: string | null;
  source?: VoucherSource | null;
  entries?: VoucherEntryRecord[] | null;
}

/** The organisation's choices for its books. */
export interface VoucherSettings {
  /** The preparer of a voucher may not review it. */
  separatePreparerReviewer: boolean;
  /** A new subject saved without a code takes one from the coding rule SUBJECT. */
  subjectCodeFromRule: boolean;
  /** Voucher numbers come from the coding rule VOUCHER. */
  voucherNoFromRule: boolean;
}

/** One page of vouchers, `total` counting vouchers rather than entry rows. */
export interface VoucherPage {
  rows: VoucherRecord[];
  total: number;
}

/** The list's query: page, size and the filters that are set; an empty filter is left out. */
export interface VoucherSearch extends Query {
  pageNum: number;
  pageSize: number;
  voucherNo?: string;
  summary?: string;
  subjectId?: string;
  preparerBy?: string;
  /** Months, "YYYY-MM". */
  voucherDateStart?: string;
  voucherDateEnd?: string;
  /** 0 draft, 1 pending review, 2 reviewed, 3 posted. */
  voucherStatus?: string;
}

export interface EntryPayload {
  entryId?: string;
  entryNo: number;
  summary: string;
  subjectId: string | null;
  debitAmount: number;
  creditAmount: number;
  originalAmount?: string;
  rate?: string;
  auxiliaryType: string | null;
  auxiliaryId: string | null;
}

/** A voucher as the editor sends it: created when `voucherId` is null, else updated in place. */
export interface VoucherPayload {
  voucherId: string | null;
  voucherType: string;
  voucherNo: string;
  voucherDate: string;
  /** 0 for a draft save, 1 when handed in for review. */
  voucherStatus: 0 | 1;
  totalAmount: number;
  debitTotal: number;
  creditTotal: number;
  attachmentCount: number;
  originalDocNo: string;
  remark: string;
  entries: EntryPayload[];
}

/** Review ("approve") and post ("pass") act on a batch of vouchers and answer how many moved. */
export type VoucherBatchAction = 'approve' | 'pass' | 'unapprove';

const BATCH_PATHS: Record<VoucherBatchAction, string> = {
  approve: `${VOUCHERS}/approve`,
  pass: `${VOUCHERS}/passVouchers`,
  unapprove: `${VOUCHERS}/unapprove`,
};

/** The export narrows by subject and summary only. */
export interface EntryExportFilter {
  subjectId?: string;
  summary?: string;
}

/** Amounts arrive as numbers or texts; directions as texts ("借", "贷", "") or codes. */
export type AmountValue = number | string | null;
type DirectionValue = string | number | null;

/** One general-ledger row: a subject in one period. */
export interface GeneralLedgerRecord {
  ledgerId?: string | number | null;
  period?: string | null;
  periodName?: string | null;
  subjectId?: string | number | null;
  subjectCode?: string | null;
  subjectName?: string | null;
  beginBalance?: AmountValue;
  beginDirection?: DirectionValue;
  debitTotal?: AmountValue;
  creditTotal?: AmountValue;
  endBalance?: AmountValue;
  endDirection?: DirectionValue;
  createdTime?: string | null;
  /** For a subject kept in a foreign currency: the currency and the same four figures in it. */
  originalCurrency?: string | null;
  originalBeginBalance?: AmountValue;
  originalDebitTotal?: AmountValue;
  originalCreditTotal?: AmountValue;
  originalEndBalance?: AmountValue;
}

/** One detail-ledger row: a posted entry with the balance after it. */
export interface DetailLedgerRecord {
  detailId?: string | number | null;
  voucherId?: string | number | null;
  voucherDate?: string | null;
  voucherType?: string | null;
  voucherNo?: string | number | null;
  summary?: string | null;
  debitAmount?: AmountValue;
  creditAmount?: AmountValue;
  balance?: AmountValue;
  balanceDirection?: DirectionValue;
  createdTime?: string | null;
  /** A line on a subject kept in a foreign currency: its amount in that currency. */
  originalCurrency?: string | null;
  originalAmount?: AmountValue;
}

export interface LedgerPage<R> {
  rows: R[];
  total: number;
}

/** The general ledger's body: page, size and the filters that are set. */
export interface GeneralLedgerSearch {
  pageNum: number;
  pageSize: number;
  subjectId?: string;
  /** A statement line's subjects: the ledger of these only. */
  subjectCodes?: string[];
  period?: string;
  createdTime?: string;
  updatedTime?: string;
}

/** The detail ledger's body; `period` (a period code) is set when the general ledger opened it. */
export interface DetailLedgerSearch {
  pageNum: number;
  pageSize: number;
  subjectId?: string;
  period?: string;
  voucherDate?: string;
  voucherNo?: string;
  summary?: string;
  createdTime?: string;
}

export interface GeneralLedgerExportFilter {
  subjectId?: string;
  subjectCodes?: string[];
  period?: string;
}

export interface DetailLedgerExportFilter {
  subjectId?: string;
  period?: string;
  voucherNo?: string;
  summary?: string;
}

/** A subject as the chart of accounts lists it. */
export interface SubjectRecord {
  subjectId?: string | number | null;
  subjectCode?: string | null;
  subjectName?: string | null;
  parentCode?: string | null;
  direction?: number | string | null;
  status?: number | string | null;
}

/** A period as the period list gives it. */
export interface PeriodRecord {
  periodId?: string | number | null;
  periodCode?: string | null;
  periodName?: string | null;
  isCurrent?: number | string | boolean | null;
}

/** The four amounts of a trial balance, always asked for in this order. */
export const AMOUNT_TYPES = ['BEGIN_BALANCE', 'DEBIT_TOTAL', 'CREDIT_TOTAL', 'END_BALANCE'] as const;
export type AmountType = (typeof AMOUNT_TYPES)[number];

export interface SubjectBalanceExportFilter {
  subjectId?: string;
  periodId?: string;
}

/** A bare array, else the first array among the answer's usual list members. */
export function listOf<T>(answer: unknown): T[] {
  if (Array.isArray(answer)) return answer as T[];
  if (answer && typeof answer === 'object') {
    for (const key of ['rows', 'data', 'list', 'items']) {
      const member = (answer as Record<string, unknown>)[key];
      if (Array.isArray(member)) return member as T[];
    }
  }
  return [];
}

const isMap = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The code → amount map of a many-balances answer: its `balances` map, else its `data` map, else the answer itself. */
/** A balance figure of a subject kept in a foreign currency, in that currency. */
export interface OriginalFigure {
  currency: string;
  cents: number;
}

/** One amount type's answer: the yuan by subject code, and the amount in its currency for a subject kept in one. */
export interface BalanceAnswer {
  amounts: Record<string, unknown>;
  originals: Record<string, OriginalFigure>;
}

function originalFigureOf(value: unknown): OriginalFigure | null {
  if (!isMap(value) || typeof value.currency !== 'string' || !value.currency) return null;
  return { currency: value.currency, cents: centsOf(value.cents === undefined ? value.amount : Number(value.cents) / 100) };
}

export function balanceMapOf(answer: unknown): Record<string, unknown> {
  if (!isMap(answer)) return {};
  if (isMap(answer.balances)) return answer.balances;
  if (isMap(answer.data)) return answer.data;
  return answer;
}

function pageOf<R>(answer: Partial<LedgerPage<R>> | null | undefined): LedgerPage<R> {
  return { rows: Array.isArray(answer?.rows) ? answer.rows : [], total: typeof answer?.total === 'number' ? answer.total : 0 };
}

const textOf = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');

/** How many vouchers the service says it moved; undefined when its answer does not say. */
function movedCount(answer: unknown): number | undefined {
  const count = (answer as { count?: unknown } | null | undefined)?.count;
  return typeof count === 'number' && Number.isInteger(count) ? count : undefined;
}

export const accountingApi = {
  vouchers: {
    async list(search: VoucherSearch, signal?: AbortSignal): Promise<VoucherPage> {
      const page = await api.request<Partial<VoucherPage> | null>(`${VOUCHERS}/list`, { query: search, signal });
      return { rows: Array.isArray(page?.rows) ? page.rows : [], total: typeof page?.total === 'number' ? page.total : 0 };
    },

    /** The voucher, or null when the answer holds none. */
    async get(voucherId: string, signal?: AbortSignal): Promise<VoucherRecord | null> {
      const voucher = await api.request<VoucherRecord | null>(`${VOUCHERS}/${encodeURIComponent(voucherId)}`, { signal });
      return voucher && typeof voucher === 'object' ? voucher : null;
    },

    /**
     * The number the next voucher of this word in the date's period would get ("" when the answer has
     * none), and whether the coding rule gives it on saving, which makes it a preview.
     */
    async nextNumber(word: { voucherType: string; voucherDate: string }, signal?: AbortSignal): Promise<{ voucherNo: string; fromRule: boolean }> {
      const answer = await api.request<{ voucherNo?: unknown; msg?: unknown; fromRule?: unknown } | null>(`${VOUCHERS}/nextVoucherNo`, {
        method: 'POST',
        body: word,
        signal,
      });
      return { voucherNo: textOf(answer?.voucherNo) || textOf(answer?.msg), fromRule: answer?.fromRule === true };
    },

    /** Creates or updates; a create answers with the stored voucher (its id and number). */
    save(payload: VoucherPayload): Promise<VoucherRecord | undefined> {
      return payload.voucherId
        ? api.request<undefined>(VOUCHERS, { method: 'PUT', body: payload })
        : api.request<VoucherRecord>(VOUCHERS, { method: 'POST', body: payload });
    },

    remove(voucherId: string): Promise<void> {
      return api.request(`${VOUCHERS}/${encodeURIComponent(voucherId)}`, { method: 'DELETE' });
    },

    /** Reverses a posted voucher: the answer is the new voucher, pending review, amounts negated. */
    reverse(voucherId: string): Promise<VoucherRecord> {
      return api.request<VoucherRecord>(`${VOUCHERS}/reverse`, { method: 'POST', body: { voucherId } });
    },

    /** The vouchers before and after this one in date and number order; null at either end. */
    async neighbours(voucherId: string, signal?: AbortSignal): Promise<{ previousId: string | null; nextId: string | null }> {
      const answer = await api.request<{ previousId?: unknown; nextId?: unknown } | null>(`${VOUCHERS}/neighbours`, { query: { voucherId }, signal });
      return { previousId: textOf(answer?.previousId) || null, nextId: textOf(answer?.nextId) || null };
    },

    /** The subjects kept in a foreign currency, as subject id → currency code. */
    async subjectCurrencies(signal?: AbortSignal): Promise<Record<string, string>> {
      const answer = await api.request<unknown>(`finance/accounting/subjectCurrencies`, { signal });
      const out: Record<string, string> = {};
      for (const row of listOf<{ subjectId?: unknown; currency?: unknown }>(answer)) {
        const id = textOf(row.subjectId);
        const currency = textOf(row.currency);
        if (id && currency) out[id] = currency;
      }
      return out;
    },

    /** The rate a foreign line of that day is proposed: the day's, else the latest shortly before. */
    async proposedRate(currency: string, date: string, signal?: AbortSignal): Promise<string> {
      const answer = await api.request<{ rate?: unknown } | null>(`${VOUCHERS}/proposedRate`, { query: { currency, date }, signal });
      return textOf(answer?.rate);
    },

    async settings(signal?: AbortSignal): Promise<VoucherSettings> {
      const answer = await api.request<Partial<VoucherSettings> | null>(`${VOUCHERS}/settings`, { signal });
      return {
        separatePreparerReviewer: answer?.separatePreparerReviewer === true,
        subjectCodeFromRule: answer?.subjectCodeFromRule === true,
        voucherNoFromRule: answer?.voucherNoFromRule === true,
      };
    },
    /** Only the switches sent change; the service keeps the others. */
    saveSettings(settings: Partial<VoucherSettings>): Promise<VoucherSettings> {
      return api.request<VoucherSettings>(`${VOUCHERS}/settings`, { method: 'PUT', body: settings });
    },

    /** How many of the vouchers sent the service moved (undefined when it does not say). */
    async batch(action: VoucherBatchAction, voucherIds: string[]): Promise<number | undefined> {
      return movedCount(await api.request(BATCH_PATHS[action], { method: 'POST', body: voucherIds }));
    },
  },

  entries: {
    export(filter: EntryExportFilter): Promise<void> {
      return api.download(`${ENTRIES}/export`, filter, `vouchersEntries_${Date.now()}.xlsx`);
    },
  },

  /** The books read through the ledgers; both lists are POSTs with the filter in the body, though they only read. */
  ledgers: {
    async general(search: GeneralLedgerSearch, signal?: AbortSignal): Promise<LedgerPage<GeneralLedgerRecord>> {
      return pageOf(await api.request<Partial<LedgerPage<GeneralLedgerRecord>> | null>(`${GENERAL_LEDGER}/listInfo`, { method: 'POST', body: search, signal }));
    },
    exportGeneral(filter: GeneralLedgerExportFilter): Promise<void> {
      return api.download(`${GENERAL_LEDGER}/export`, filter, `ledger_${Date.now()}.xlsx`);
    },
    async detail(search: DetailLedgerSearch, signal?: AbortSignal): Promise<LedgerPage<DetailLedgerRecord>> {
      return pageOf(await api.request<Partial<LedgerPage<DetailLedgerRecord>> | null>(`${DETAIL_LEDGER}/listInfo`, { method: 'POST', body: search, signal }));
    },
    exportDetail(filter: DetailLedgerExportFilter): Promise<void> {
      return api.download(`${DETAIL_LEDGER}/export`, filter, `ledger_detail_${Date.now()}.xlsx`);
    },
  },

  subjectBalances: {
    async subjects(signal?: AbortSignal): Promise<SubjectRecord[]> {
      return listOf<SubjectRecord>(await api.request(`${SUBJECTS}/list`, { signal }));
    },
    async periods(signal?: AbortSignal): Promise<PeriodRecord[]> {
      return listOf<PeriodRecord>(await api.request(`${PERIODS}/list`, { signal }));
    },
    async one(query: { period: string; subjectCode: string; amountType: AmountType }, signal?: AbortSignal): Promise<BalanceAnswer> {
      // A number, a text holding one, or an object with `balance` (and `original` for a subject kept in a currency).
      const answer = await api.request(`${SUBJECT_BALANCE}/balance`, { query, signal });
      const original = isMap(answer) ? originalFigureOf(answer.original) : null;
      return {
        amounts: { [query.subjectCode]: centsOf(isMap(answer) ? answer.balance : answer) / 100 },
        originals: original ? { [query.subjectCode]: original } : {},
      };
    },
    /** Amounts by subject code; the caller reads a missing or non-numeric amount as 0. */
    async many(body: { startPeriod: string; subjectCodes: string[]; amountType: AmountType }, signal?: AbortSignal): Promise<BalanceAnswer> {
      const answer = await api.request(`${SUBJECT_BALANCE}/balances`, { method: 'POST', body, signal });
      const originals: Record<string, OriginalFigure> = {};
      if (isMap(answer) && isMap(answer.originals))
        for (const [code, value] of Object.entries(answer.originals)) {
          const original = originalFigureOf(value);
          if (original) originals[code] = original;
        }
      return { amounts: balanceMapOf(answer), originals };
    },
    export(filter: SubjectBalanceExportFilter): Promise<void> {
      return api.download(`${SUBJECT_BALANCE}/export`, filter, `subject_balance_${Date.now()}.xlsx`);
    },
  },
};
