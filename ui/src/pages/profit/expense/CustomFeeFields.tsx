import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { DateField } from '@/components/dateField/DateField';
import { Input } from '@/components/ui/Input';
import { useScopeTree } from '@/components/scopePicker/useScopeTree';
import type { CustomFeeItemChoice } from './expenseApi';

/** What an entry's cost is spent on, for the profit formula's custom fee items; empty texts mean unset. */
export interface CostTarget {
  finItemId: string;
  sku: string;
  storeId: string;
  costDate: string;
}

export const NO_COST_TARGET: CostTarget = { finItemId: '', sku: '', storeId: '', costDate: '' };

export interface CustomFeeFieldsProps {
  items: CustomFeeItemChoice[];
  value: CostTarget;
  onChange: (value: CostTarget) => void;
}

/**
 * Books an entry under one of the profit formula's custom fee items: the formula's word for the item
 * then reads it on the SKU or store named here, on the day it belongs to. Without an item chosen the
 * entry is only a line of the day book, as before.
 */
export function CustomFeeFields({ items, value, onChange }: CustomFeeFieldsProps) {
  const { t } = useTranslation('profit');
  const { tree } = useScopeTree();
  const ids = { item: useId(), sku: useId(), store: useId(), day: useId(), hint: useId() };
  const edit = (change: Partial<CostTarget>) => onChange({ ...value, ...change });
  const stores = tree.flatMap((platform) => platform.shops);
  const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm';
  return (
    <>
      <div className="flex flex-col gap-1.5">
        <label htmlFor={ids.item} className="text-sm text-default-600">
          {t('expense.recordModal.customFee')}
        </label>
        <select id={ids.item} value={value.finItemId} onChange={(e) => edit({ finItemId: e.target.value })} className={selectClass}>
          <option value="">{t('expense.recordModal.customFeeNone')}</option>
          {items.map((item) => (
            <option key={item.id} value={item.id}>
              {item.name}
            </option>
          ))}
        </select>
      </div>
      {value.finItemId && (
        <>
          <p id={ids.hint} className="text-xs text-default-500">
            {t('expense.recordModal.customFeeHint')}
          </p>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.sku} className="text-sm text-default-600">
              {t('expense.recordModal.sku')}
            </label>
            <Input
              id={ids.sku}
              aria-describedby={ids.hint}
              placeholder={t('expense.recordModal.skuPlaceholder')}
              value={value.sku}
              onChange={(e) => edit({ sku: e.target.value })}
            />
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.store} className="text-sm text-default-600">
              {t('expense.recordModal.store')}
            </label>
            <select id={ids.store} value={value.storeId} onChange={(e) => edit({ storeId: e.target.value })} className={selectClass}>
              <option value="">{t('expense.recordModal.storeAny')}</option>
              {stores.map((store) => (
                <option key={store.id} value={store.id}>
                  {store.name}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.day} className="text-sm text-default-600">
              {t('expense.recordModal.costDate')}
            </label>
            <DateField id={ids.day} value={value.costDate} onChange={(costDate) => edit({ costDate })} />
          </div>
        </>
      )}
    </>
  );
}

/** The entry's cost fields as sent: none without an item, and only the ones filled in with one. */
export function costFields(target: CostTarget): Partial<Record<keyof CostTarget, string>> {
  if (!target.finItemId) return {};
  const out: Partial<Record<keyof CostTarget, string>> = { finItemId: target.finItemId };
  const sku = target.sku.trim();
  if (sku) out.sku = sku;
  if (target.storeId) out.storeId = target.storeId;
  if (target.costDate) out.costDate = target.costDate;
  return out;
}
