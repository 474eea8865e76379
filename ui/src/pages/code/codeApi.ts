import { api } from '@/core/api/api';
import { readDetail, readPage, type CodePage } from './codeRecords';

/** Every call the coding-engine pages make, against a table's endpoint. */
export const codeApi = {
  async list(endpoint: string, query: Record<string, string | number>, signal?: AbortSignal): Promise<CodePage> {
    return readPage(await api.request<unknown>(`${endpoint}/list`, { query, signal }));
  },
  async detail(endpoint: string, id: string): Promise<Record<string, unknown> | undefined> {
    return readDetail(await api.get<unknown>(`${endpoint}/${encodeURIComponent(id)}`));
  },
  create: (endpoint: string, body: Record<string, string | null>) => api.post<void>(endpoint, body),
  update: (endpoint: string, body: Record<string, string | null>) => api.put<void>(endpoint, body),
  /** One request for every identifier, joined by commas in one path segment. */
  remove: (endpoint: string, ids: string[]) => api.delete<void>(`${endpoint}/${ids.map(encodeURIComponent).join(',')}`),
  exportFile: (endpoint: string, filters: Record<string, string>, fileName: string) => api.download(`${endpoint}/export`, filters, fileName),
  rollback: (id: string) => api.post<void>(`finance/code/rule-version/rollback/${encodeURIComponent(id)}`, { id }),
};

export const generationApi = {
  async rules(signal?: AbortSignal) {
    return readPage(await api.request<unknown>('finance/code/generate/rules', { signal })).rows;
  },
  async params(ruleKey: string, signal?: AbortSignal) {
    return readPage(await api.request<unknown>('finance/code/rule-param/list', { query: { ruleCode: ruleKey, pageSize: 200 }, signal })).rows;
  },
  async history(ruleCode: string | undefined, signal?: AbortSignal) {
    return readPage(await api.request<unknown>('finance/code/generate/history', { query: ruleCode ? { ruleCode } : {}, signal })).rows;
  },
  generate: (body: unknown) => api.post<unknown>('finance/code/generate/generate', body),
};
