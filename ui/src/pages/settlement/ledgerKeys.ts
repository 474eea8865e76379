/*
 * The query and mutation keys of the two hand-kept ledgers, under the settlement area and the
 * organisation. A save or delete invalidates its ledger's key, lists and summary alike.
 */
export const ledgerKeys = {
  adInvoices: (orgId: string) => ['settlement', orgId, 'adInvoices'] as const,
  channelOrders: (orgId: string) => ['settlement', orgId, 'channelOrders'] as const,
};

export const ledgerMutations = {
  adInvoice: (orgId: string) => ['settlement', orgId, 'adInvoice', 'change'] as const,
  channelOrder: (orgId: string) => ['settlement', orgId, 'channelOrder', 'change'] as const,
};
