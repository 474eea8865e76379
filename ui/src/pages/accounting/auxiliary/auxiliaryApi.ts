import { api } from '@/core/api/api';

const TYPES = 'finance/accounting/auxiliary-types';
const ITEMS = 'finance/accounting/auxiliary-items';

export type Id = string | number;

/** An auxiliary type (a dimension such as department or customer) as the finance service returns it. */
export interface AuxiliaryTypeRecord {
  typeId: Id;
  typeName: string;
  typeCode: string;
}

/** One member of an auxiliary type. */
export interface AuxiliaryItemRecord {
  itemId: Id;
  typeId: Id;
  itemCode: string;
  itemName: string;
  status?: number | null;
  createdTime?: string | null;
}

export interface TypeFilter {
  typeName: string;
  typeCode: string;
}

export interface ItemFilter {
  itemCode: string;
  itemName: string;
  /** "1", "0" or "" for all. */
  status: string;
}

export interface ItemSearch extends ItemFilter {
  typeId: string;
  pageNum: number;
}

export interface TypeBody {
  typeId: Id | null;
  typeName: string;
  typeCode: string;
}

export interface ItemBody {
  itemId: Id | null;
  typeId: string;
  itemCode: string;
  itemName: string;
  status: number;
  createdTime?: string;
}

export const ITEM_PAGE_SIZE = 10;
export const TYPE_PAGE_SIZE = 10;

/** The filters that have a value; an empty one is left out of the request. */
export function presentFilters<T extends object>(filter: T): Partial<T> {
  const out: Partial<T> = {};
  for (const [name, value] of Object.entries(filter) as [keyof T, unknown][]) {
    if (typeof value === 'string' ? value.trim() !== '' : value !== null && value !== undefined) out[name] = (typeof value === 'string' ? value.trim() : value) as T[keyof T];
  }
  return out;
}

/** A bare array, else its `rows`, else its `data`; any other answer is an empty list. */
export function typeListOf(answer: unknown): AuxiliaryTypeRecord[] {
  if (Array.isArray(answer)) return answer as AuxiliaryTypeRecord[];
  const wrapped = answer as { rows?: unknown; data?: unknown } | null;
  if (Array.isArray(wrapped?.rows)) return wrapped.rows as AuxiliaryTypeRecord[];
  if (Array.isArray(wrapped?.data)) return wrapped.data as AuxiliaryTypeRecord[];
  return [];
}

export interface ItemPage {
  rows: AuxiliaryItemRecord[];
  total: number;
}

/** A bare array (its length is the total), else `rows` or `data` with `total` (else the number of rows). */
export function itemPageOf(answer: unknown): ItemPage {
  if (Array.isArray(answer)) return { rows: answer as AuxiliaryItemRecord[], total: answer.length };
  const wrapped = answer as { rows?: unknown; data?: unknown; total?: unknown } | null;
  const rows = Array.isArray(wrapped?.rows) ? wrapped.rows : Array.isArray(wrapped?.data) ? wrapped.data : [];
  const total = typeof wrapped?.total === 'number' ? wrapped.total : rows.length;
  return { rows: rows as AuxiliaryItemRecord[], total };
}

/** The record itself, or its `data` member when it has one. */
export function recordOf<T>(answer: unknown): T {
  const wrapped = answer as { data?: unknown } | null;
  return (wrapped && typeof wrapped === 'object' && 'data' in wrapped ? wrapped.data : answer) as T;
}

const one = (base: string, id: Id) => `${base}/${encodeURIComponent(String(id))}`;

export const auxiliaryApi = {
  types: {
    async list(filter: TypeFilter, signal?: AbortSignal): Promise<AuxiliaryTypeRecord[]> {
      return typeListOf(await api.request(`${TYPES}/list`, { query: { pageNum: 1, pageSize: 1000, ...presentFilters(filter) }, signal }));
    },
    async detail(typeId: Id): Promise<AuxiliaryTypeRecord> {
      return recordOf<AuxiliaryTypeRecord>(await api.get(one(TYPES, typeId)));
    },
    save: (body: TypeBody) => (body.typeId === null ? api.post(TYPES, body) : api.put(TYPES, body)),
    remove: (typeId: Id) => api.delete(one(TYPES, typeId)),
    // The file keeps its Chinese name in every language.
    export: (filter: TypeFilter) => api.download(`${TYPES}/export`, presentFilters(filter), `辅助核算类别_${Date.now()}.xlsx`),
  },
  items: {
    async list(search: ItemSearch, signal?: AbortSignal): Promise<ItemPage> {
      const { pageNum, ...filter } = search;
      return itemPageOf(await api.request(`${ITEMS}/list`, { query: { pageNum, pageSize: ITEM_PAGE_SIZE, ...presentFilters(filter) }, signal }));
    },
    async detail(itemId: Id): Promise<AuxiliaryItemRecord> {
      return recordOf<AuxiliaryItemRecord>(await api.get(one(ITEMS, itemId)));
    },
    save: (body: ItemBody) => (body.itemId === null ? api.post(ITEMS, body) : api.put(ITEMS, body)),
    remove: (itemId: Id) => api.delete(one(ITEMS, itemId)),
    export: (typeId: string, filter: ItemFilter) =>
      api.download(`${ITEMS}/export`, presentFilters({ typeId, ...filter }), `辅助核算项目_${Date.now()}.xlsx`),
  },
};
