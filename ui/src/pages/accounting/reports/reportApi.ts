import { api } from '@/core/api/api';
import { listOf } from '../accountingApi';

/*
 * The calls of the statement pages: templates and their items, validation and generation. Pages and
 * hooks call these and never build a request path.
 */

const TEMPLATES = 'finance/accounting/report-templates';
const ITEMS = 'finance/accounting/report-items';
const REPORT = 'finance/accounting/report';

export interface ReportTemplateRecord {
  templateId?: string | number | null;
  templateName?: string | null;
  templateCode?: string | null;
  templateType?: string | null;
  description?: string | null;
  status?: number | string | null;
  /** Set on the templates seeded for an accounting standard: the comparison its printed form carries. */
  compareType?: string | null;
  accountingStandard?: string | null;
}

export interface ReportItemRecord {
  itemId?: string | number | null;
  templateId?: string | number | null;
  itemCode?: string | null;
  itemName?: string | null;
  parentCode?: string | null;
  itemLevel?: number | string | null;
  dataType?: string | null;
  formulaType?: string | null;
  calculationRule?: string | null;
  status?: number | string | null;
  isLeaf?: boolean | number | null;
  isShowZero?: boolean | number | null;
  lineNumber?: number | null;
}

/** The template dialog as entered; created without an id, updated with one. */
export interface TemplateForm {
  templateId: string | null;
  templateName: string;
  templateCode: string;
  templateType: string;
  description: string;
  status: 0 | 1;
}

/** The item dialog as entered, every field sent. */
export interface ItemForm {
  itemId: string | null;
  templateId: string;
  itemCode: string;
  itemName: string;
  parentCode: string;
  itemLevel: string;
  dataType: string;
  formulaType: string;
  calculationRule: string;
  status: string;
  isLeaf: boolean;
  isShowZero: boolean;
}

/** One statement line: amounts in yuan, unscaled; the page divides by its unit. */
export interface ReportLine {
  itemId?: string | number | null;
  itemName?: string | null;
  itemLevel?: number | null;
  lineNumber?: number | null;
  amount?: number | string | null;
  comparisonAmount?: number | string | null;
  changeAmount?: number | string | null;
  changeRate?: string | null;
  /** The subjects the figure is read from, for opening the general ledger behind it. */
  subjectCodes?: string[] | null;
  /** A section heading whose sum a total line shows: printed without an amount of its own. */
  isHeading?: boolean | null;
}

export interface StatementRequest {
  templateCode: string;
  period: string;
  comparePeriod?: string;
  /** Instead of a comparison period: the year to date or the balances the year opened with. */
  compareType?: 'YEAR_TO_DATE' | 'YEAR_OPENING';
  amountUnit: string;
  includeComparison?: boolean;
  includeChartData?: boolean;
}

export const reportApi = {
  async templates(signal?: AbortSignal): Promise<ReportTemplateRecord[]> {
    const answer = await api.request<{ rows?: unknown } | null>(`${TEMPLATES}/list`, { query: { pageNum: 1, pageSize: 1000 }, signal });
    return Array.isArray(answer?.rows) ? (answer.rows as ReportTemplateRecord[]) : [];
  },
  saveTemplate(form: TemplateForm): Promise<unknown> {
    return api.request(TEMPLATES, { method: form.templateId ? 'PUT' : 'POST', body: form });
  },
  removeTemplate(templateId: string): Promise<unknown> {
    return api.request(`${TEMPLATES}/${encodeURIComponent(templateId)}`, { method: 'DELETE' });
  },
  /** A bare array, else `data`, else `rows`. */
  async items(templateId: string, signal?: AbortSignal): Promise<ReportItemRecord[]> {
    return listOf<ReportItemRecord>(await api.request(`${ITEMS}/list`, { query: { templateId }, signal }));
  },
  item(itemId: string): Promise<ReportItemRecord> {
    return api.request<ReportItemRecord>(`${ITEMS}/${encodeURIComponent(itemId)}`);
  },
  saveItem(form: ItemForm): Promise<unknown> {
    return api.request(ITEMS, { method: form.itemId ? 'PUT' : 'POST', body: form });
  },
  removeItem(itemId: string): Promise<unknown> {
    return api.request(`${ITEMS}/${encodeURIComponent(itemId)}`, { method: 'DELETE' });
  },
  validate(templateCode: string, period?: string): Promise<unknown> {
    return api.request(`${REPORT}/validate`, { method: 'POST', query: { templateCode, period }, body: {} });
  },
  async generate(body: StatementRequest, signal?: AbortSignal): Promise<ReportLine[]> {
    return (await reportApi.generateStatement(body, signal)).lines;
  },
  /** The lines, and how many vouchers of the period are not yet posted (a statement counts posted ones only). */
  async generateStatement(body: StatementRequest, signal?: AbortSignal): Promise<{ lines: ReportLine[]; unpostedVouchers: number }> {
    const answer = await api.request<{ items?: unknown; unpostedVouchers?: unknown } | null>(`${REPORT}/generate`, { method: 'POST', body, signal });
    const unposted = Number(answer?.unpostedVouchers);
    return {
      lines: Array.isArray(answer?.items) ? (answer.items as ReportLine[]) : [],
      unpostedVouchers: Number.isFinite(unposted) && unposted > 0 ? unposted : 0,
    };
  },
};
