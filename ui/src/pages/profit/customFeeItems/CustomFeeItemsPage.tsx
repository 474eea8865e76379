import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { customFeeItemColumns } from './customFeeItemColumns';
import { filterByName } from './customFeeItemRules';
import { CUSTOM_FEE_ITEMS_PAGE_SIZE } from './customFeeItemsApi';
import { FeeItemNameDialog } from './FeeItemNameDialog';
import { useCustomFeeItems } from './useCustomFeeItems';

/** The user's own cost names for the profit report's gross-profit formula. */
export function CustomFeeItemsPage() {
  const { t } = useTranslation('profit');
  const items = useCustomFeeItems();
  const [filterText, setFilterText] = useState('');
  const columns = customFeeItemColumns(t, { onRename: items.openRename, onDelete: (item) => void items.remove(item), deletingId: items.deletingId });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('customFeeItems.title')}
        description={t('customFeeItems.description')}
        actions={
          <Button onClick={items.openAdd}>
            <Plus className="size-4" aria-hidden />
            {t('customFeeItems.addBtn')}
          </Button>
        }
      />
      <div className="rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          ariaLabel={t('customFeeItems.title')}
          columns={columns}
          rows={filterByName(items.rows, filterText)}
          loading={items.loading}
          emptyText={t('customFeeItems.emptyText')}
          page={items.page}
          pageSize={CUSTOM_FEE_ITEMS_PAGE_SIZE}
          total={items.total}
          onPageChange={items.goToPage}
          toolbar={
            <div className="flex w-full flex-wrap items-center justify-between gap-3">
              <Input
                type="search"
                aria-label={t('customFeeItems.searchPlaceholder')}
                placeholder={t('customFeeItems.searchPlaceholder')}
                value={filterText}
                onChange={(e) => setFilterText(e.target.value)}
                className="h-8 w-56 text-xs"
              />
              <span className="text-sm text-default-500">{t('customFeeItems.totalCount', { count: items.total })}</span>
            </div>
          }
        />
      </div>
      <FeeItemNameDialog items={items} />
    </div>
  );
}
