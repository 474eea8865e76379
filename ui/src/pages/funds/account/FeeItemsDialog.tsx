import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { fundsApi } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';

interface Row {
  /** '' for a row not saved yet. */
  id: string;
  name: string;
  editing: boolean;
  edited: string;
}

/** The user's own fee items (built-in ones are not shown): add, rename, remove. */
export function FeeItemsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation('funds');
  const orgId = useOrgId();
  const client = useQueryClient();
  const items = useQuery({
    queryKey: [...fundsKeys.projects(orgId), 'manage'],
    queryFn: ({ signal }) => fundsApi.feeItems.list(signal),
    enabled: open,
    refetchOnMount: 'always',
  });
  const [rows, setRows] = useState<Row[]>([]);
  useEffect(() => {
    if (open && items.data) setRows(items.data.filter((i) => !i.issys).map((i) => ({ id: i.id, name: i.name, editing: false, edited: i.name })));
  }, [open, items.data]);
  useEffect(() => {
    if (items.error) showError(items.error);
  }, [items.error]);

  const change = (index: number, patch: Partial<Row>) => setRows((all) => all.map((r, i) => (i === index ? { ...r, ...patch } : r)));
  const projectsChanged = () => client.invalidateQueries({ queryKey: fundsKeys.projects(orgId), exact: true });

  const handleAdd = () => {
    if (rows.some((r) => !r.id)) return void showError(null, t('account.toast.unsavedRecord'));
    setRows((all) => [...all, { id: '', name: '', editing: true, edited: '' }]);
  };
  const handleCancel = (index: number) =>
    setRows((all) => (all[index].id ? all.map((r, i) => (i === index ? { ...r, editing: false, edited: r.name } : r)) : all.filter((_, i) => i !== index)));
  const handleSave = async (index: number) => {
    const row = rows[index];
    const name = row.edited.trim();
    if (!name) return void showError(null, t('account.toast.feeProjectRequired'));
    try {
      if (row.id) {
        await fundsApi.feeItems.rename(row.id, name);
        showSuccess(t('account.toast.modifySuccess'));
        change(index, { name, editing: false });
      } else {
        const id = await fundsApi.feeItems.add(name);
        showSuccess(t('account.toast.addSuccess'));
        change(index, { id, name, editing: false });
      }
      await projectsChanged();
    } catch (error) {
      showError(error);
    }
  };
  const handleDelete = async (index: number) => {
    try {
      await fundsApi.feeItems.remove(rows[index].id);
      showSuccess(t('account.toast.deleteSuccess'));
      setRows((all) => all.filter((_, i) => i !== index));
      await projectsChanged();
    } catch (error) {
      showError(error);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('account.feeModal.title')}</DialogTitle>
        </DialogHeader>
        <div>
          <Button size="sm" variant="outline" onClick={handleAdd}>
            {t('account.feeModal.addFeeType')}
          </Button>
        </div>
        {items.isFetching ? (
          <p role="status" className="text-sm text-default-500">{t('common.loading')}</p>
        ) : rows.length === 0 ? (
          <p className="text-sm text-default-500">{t('account.feeModal.empty')}</p>
        ) : (
          <table className="w-full text-sm">
            <thead className="text-left text-xs text-default-500">
              <tr>
                <th className="py-1 font-medium">{t('account.feeModal.colName')}</th>
                <th className="py-1 font-medium">{t('account.feeModal.colActions')}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, i) => (
                <tr key={row.id || `new-${i}`} className="border-t border-divider">
                  <td className="py-1.5 pr-2">
                    {row.editing ? (
                      <Input
                        aria-label={t('account.feeModal.feeNameAria')}
                        placeholder={t('account.feeModal.feeNamePlaceholder')}
                        value={row.edited}
                        onChange={(e) => change(i, { edited: e.target.value })}
                        className="h-8"
                      />
                    ) : (
                      row.name
                    )}
                  </td>
                  <td className="flex gap-1 py-1.5">
                    {row.editing ? (
                      <>
                        <Button size="sm" variant="link" onClick={() => void handleSave(i)}>
                          {t('common.save')}
                        </Button>
                        <Button size="sm" variant="link" onClick={() => handleCancel(i)}>
                          {t('common.cancel')}
                        </Button>
                      </>
                    ) : (
                      <>
                        <Button size="sm" variant="link" onClick={() => change(i, { editing: true, edited: row.name })}>
                          {t('common.edit')}
                        </Button>
                        <Button size="sm" variant="link" className="text-danger" onClick={() => void handleDelete(i)}>
                          {t('common.delete')}
                        </Button>
                      </>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('common.close')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
