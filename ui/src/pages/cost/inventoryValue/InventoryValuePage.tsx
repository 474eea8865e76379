import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { cn } from '@/components/ui/cn';
import type { WarehouseTab } from '../costApi';
import { InventoryValueTab } from './InventoryValueTab';

const TABS: WarehouseTab[] = ['self', 'fba'];

/** What the stock is worth at procurement cost on a day, in the own warehouses and at Amazon. */
export function InventoryValuePage() {
  const { t } = useTranslation('profit');
  const [tab, setTab] = useState<WarehouseTab>('self');
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('inventoryValue.title')} description={t('inventoryValue.description')} />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div role="tablist" aria-label={t('inventoryValue.tabsAria')} className="flex gap-4 border-b border-divider">
          {TABS.map((key) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={tab === key}
              className={cn('-mb-px border-b-2 px-1 pb-2 text-sm', tab === key ? 'border-primary font-medium text-primary' : 'border-transparent text-default-500')}
              onClick={() => setTab(key)}
            >
              {t(`inventoryValue.tabs.${key}`)}
            </button>
          ))}
        </div>
        <InventoryValueTab key={tab} tab={tab} />
      </section>
    </div>
  );
}
