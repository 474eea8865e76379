import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingApi, type VoucherRecord } from '../accountingApi';
import { accountingKeys, accountingMutations } from '../accountingKeys';
import { VOUCHER_EDITOR_ROUTE, voucherEditorRoute } from '../accountingRoutes';
import type { EditorHeader } from './voucherLines';

export interface VoucherToolsInput {
  header: EditorHeader;
  /** The voucher as last loaded: what printing and copying start from. */
  stored: VoucherRecord | null;
  unsaved: boolean;
  /** False when the user chose to stay with unsaved input. */
  openVoucher: (path: string, state?: object) => boolean;
}

/** A copy starts a new voucher from another's lines; it is a draft of the user's until saved. */
export interface VoucherCopyState {
  copyOf: VoucherRecord;
}

export function copyOfState(state: unknown): VoucherRecord | null {
  const copy = (state as Partial<VoucherCopyState> | null | undefined)?.copyOf;
  return copy && typeof copy === 'object' && Array.isArray(copy.entries) ? copy : null;
}

/** What the editor does with a stored voucher besides saving: reverse, copy, print, page through. */
export function useVoucherTools({ header, stored, unsaved, openVoucher }: VoucherToolsInput) {
  const { t } = useTranslation('vouchers');
  const orgId = useOrgId();
  const client = useQueryClient();
  const voucherId = header.voucherId;
  const [printing, setPrinting] = useState<VoucherRecord[] | null>(null);

  const neighbours = useQuery({
    queryKey: accountingKeys.voucherNeighbours(orgId, voucherId ?? ''),
    queryFn: ({ signal }) => accountingApi.vouchers.neighbours(voucherId ?? '', signal),
    enabled: voucherId !== null,
  });

  const reversal = useExclusiveMutation({
    mutationKey: accountingMutations.voucherReverse(orgId),
    mutationFn: accountingApi.vouchers.reverse,
    onSettled: () => client.invalidateQueries({ queryKey: accountingKeys.vouchers(orgId) }),
  });

  const label = `${header.voucherType}-${header.voucherNo}`;
  const canReverse = voucherId !== null && header.voucherStatus === 3 && !stored?.reversedById;

  const reverse = () => {
    if (!voucherId || reversal.inFlight() || !canReverse) return;
    if (!confirmAction(t('create.reverseConfirm', { label }))) return;
    reversal.run(voucherId, {
      onSuccess: (made) => {
        showSuccess(t('create.reverseSuccess', { label: `${made.voucherType ?? ''}-${made.voucherNo ?? ''}` }));
        openVoucher(voucherEditorRoute(String(made.voucherId)));
      },
      onError: (failure) => showError(failure, t('create.reverseFailed')),
    });
  };

  // Printing and copying read the voucher afresh: what is stored, with who reviewed and posted it.
  const readStored = async () => {
    if (!voucherId) return null;
    try {
      return await client.fetchQuery({
        queryKey: accountingKeys.voucher(orgId, voucherId),
        queryFn: ({ signal }) => accountingApi.vouchers.get(voucherId, signal),
        staleTime: 0,
      });
    } catch (failure) {
      showError(failure, t('create.loadFailed'));
      return null;
    }
  };

  const copy = async () => {
    const source = await readStored();
    if (!source) return;
    if (openVoucher(VOUCHER_EDITOR_ROUTE, { copyOf: source } satisfies VoucherCopyState)) showSuccess(t('create.copied'));
  };

  const print = async () => {
    if (unsaved) return void showError(t('create.printUnsaved'));
    const source = await readStored();
    if (source) setPrinting([source]);
  };

  const go = (id: string | null | undefined) => id && openVoucher(voucherEditorRoute(id));

  return {
    canReverse,
    reversing: reversal.pending,
    reverse,
    copy,
    print,
    printing,
    donePrinting: () => setPrinting(null),
    previousId: neighbours.data?.previousId ?? null,
    nextId: neighbours.data?.nextId ?? null,
    goPrevious: () => go(neighbours.data?.previousId),
    goNext: () => go(neighbours.data?.nextId),
  };
}
