import { api } from '@/core/api/api';

const BASE = 'finance/amazon/connections';

export type AmazonRegion = 'na' | 'eu' | 'fe' | 'stand-in';
/** The service never hands a credential back; it only says whether one is kept. */
export type CredentialState = 'set' | 'not set';

export interface AmazonConnection {
  id: string;
  shopId: string;
  shopName: string;
  region: AmazonRegion;
  marketplaceIds: string[];
  clientId: CredentialState;
  clientSecret: CredentialState;
  refreshToken: CredentialState;
  scheduleOn: boolean;
  needsReauth: boolean;
  lastFetchAt: string | null;
  lastError: string;
}

export interface AmazonStore {
  shopId: string;
  shopName: string;
  connection: AmazonConnection | null;
}

export interface AmazonStoreList {
  data: AmazonStore[];
  /** True when this service answers for a local stand-in of Amazon (region "stand-in"). */
  standIn: boolean;
}

/** What is sent to add or change a connection; a credential left out keeps what is stored. */
export interface ConnectionBody {
  shopId?: string;
  region?: AmazonRegion;
  marketplaceIds?: string[];
  clientId?: string;
  clientSecret?: string;
  refreshToken?: string;
  scheduleOn?: boolean;
}

export interface FetchOutcome {
  imported: number;
  skipped: number;
  review: number;
  /** Reports Amazon is still making; the next fetch collects them. */
  pending: number;
  batches: string[];
  /** Empty when the fetch ended well. */
  error: string;
  connection: AmazonConnection;
}

const connectionPath = (id: string) => `${BASE}/${encodeURIComponent(id)}`;

export const amazonApi = {
  stores: (signal?: AbortSignal) => api.request<AmazonStoreList>(BASE, { signal }),
  connect: (body: ConnectionBody) => api.request<AmazonConnection>(BASE, { method: 'POST', body }),
  update: (id: string, body: ConnectionBody) => api.request<AmazonConnection>(connectionPath(id), { method: 'PUT', body }),
  remove: (id: string) => api.request<void>(connectionPath(id), { method: 'DELETE' }),
  fetchNow: (id: string) => api.request<FetchOutcome>(`${connectionPath(id)}/fetch`, { method: 'POST', body: {} }),
};
