import type { ColumnDef } from '@tanstack/react-table';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { DEFINITION_PAGE_SIZE } from './definitionList';
import type { DefinitionList } from './useDefinitionList';

export interface DefinitionRegisterProps<T extends { id: string }> {
  /** The register's text section: `customMetrics` or `customReports`. */
  section: 'customMetrics' | 'customReports';
  list: DefinitionList<T>;
  columns: ColumnDef<T, any>[]; // columns hold values of mixed types
  onCreate: () => void;
}

/** What both report-center registers show: the header, then one card with the search row and the table. */
export function DefinitionRegister<T extends { id: string }>({ section, list, columns, onCreate }: DefinitionRegisterProps<T>) {
  const { t } = useTranslation('analysis');
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t(`${section}.title`)} description={t(`${section}.description`)} />
      <div className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div className="flex flex-wrap items-center gap-2">
          <Input
            type="search"
            aria-label={t(`${section}.searchPlaceholder`)}
            placeholder={t(`${section}.searchPlaceholder`)}
            value={list.search}
            onChange={(e) => list.setSearch(e.target.value)}
            className="h-8 w-64 text-sm"
          />
          <Button size="sm" onClick={list.query}>
            {t('query')}
          </Button>
          <span className="flex-1" />
          <Button size="sm" onClick={onCreate}>
            {t(`${section}.form.createTitle`)}
          </Button>
        </div>
        {list.firstLoad ? (
          <div className="flex justify-center py-16 text-primary">
            <Spinner className="size-10 border-4" />
          </div>
        ) : (
          <DataTable
            ariaLabel={t(`${section}.title`)}
            columns={columns}
            rows={list.rows}
            loading={list.loading}
            emptyText={t(`${section}.empty`)}
            page={list.page}
            pageSize={DEFINITION_PAGE_SIZE}
            total={list.total}
            onPageChange={list.goToPage}
          />
        )}
      </div>
    </div>
  );
}
