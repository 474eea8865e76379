import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { BooksSettingsMenu } from '../vouchers/BooksSettingsMenu';
import { SubjectDialog } from './SubjectDialog';
import { ACCOUNTING_STANDARDS, type AccountingStandardChoice, type SubjectRecord } from './subjectsApi';
import { acceptsDrop, moveTargets } from './subjectTree';
import { useSubjects } from './useSubjects';

const TYPES = [1, 2, 3, 4, 5] as const;
const COLUMNS = ['subjectCode', 'subjectName', 'subjectLevel', 'parentCode', 'subjectType', 'direction', 'isLeaf', 'status', 'actions'] as const;
const selectClass = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

/** The chart of accounts as a tree per subject type, with filters, editing and moves by drag or by menu. */
export function SubjectsPage() {
  const { t } = useTranslation('settings');
  const s = useSubjects();
  const dict = (name: string, code: unknown) => {
    const key = `dict.${name}.${String(code)}`;
    return code === null || code === undefined ? '—' : t(key, { defaultValue: '—' });
  };

  const codeCell = (row: SubjectRecord, depth: number, hasChildren: boolean) => (
    <div className="flex items-center gap-1" style={{ paddingLeft: depth * 18 }}>
      <span className="cursor-grab select-none text-default-400" title={t('subjects.dragToReparent')} aria-hidden>
        ⠿
      </span>
      {hasChildren ? (
        <button
          type="button"
          className="w-4 text-default-500"
          aria-expanded={s.expanded.has(row.subjectCode)}
          aria-label={row.subjectCode}
          onClick={() => s.toggle(row.subjectCode)}
        >
          {s.expanded.has(row.subjectCode) ? '▾' : '▸'}
        </button>
      ) : (
        <span className="inline-block w-4" aria-hidden />
      )}
      <span className="tabular-nums">{row.subjectCode}</span>
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('subjects.title')}
        description={t('subjects.description')}
        actions={
          <>
            <select
              className={selectClass}
              aria-label={t('subjects.standard.label')}
              value={s.standard}
              onChange={(e) => s.setStandard(e.target.value as AccountingStandardChoice)}
            >
              {ACCOUNTING_STANDARDS.map((standard) => (
                <option key={standard} value={standard}>
                  {t(`subjects.standard.${standard || 'KEEP'}`)}
                </option>
              ))}
            </select>
            <Button size="sm" variant="outline" disabled={s.initialising} onClick={() => void s.initStandard()}>
              {s.initialising && <Loader2 className="size-4 animate-spin" aria-hidden />}
              {t('subjects.initStandard')}
            </Button>
            <Button size="sm" variant="outline" onClick={s.toggleAll}>
              {t(s.expandAll ? 'subjects.collapseAll' : 'subjects.expandAll')}
            </Button>
            <BooksSettingsMenu
              label={t('subjects.settings.title')}
              saved={t('subjects.settings.saved')}
              failed={t('subjects.settings.failed')}
              options={[{ key: 'subjectCodeFromRule', label: t('subjects.settings.codeFromRule'), hint: t('subjects.settings.codeFromRuleHint') }]}
            />
            <Button size="sm" onClick={s.openNew}>
              {t('subjects.addSubject')}
            </Button>
          </>
        }
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div role="tablist" className="flex gap-4 border-b border-divider">
          {TYPES.map((type) => (
            <button
              key={type}
              type="button"
              role="tab"
              aria-selected={s.filter.subjectType === type}
              className={cn(
                '-mb-px border-b-2 px-1 pb-2 text-sm',
                s.filter.subjectType === type ? 'border-primary font-medium text-primary' : 'border-transparent text-default-500',
              )}
              onClick={() => s.setFilter({ subjectType: type })}
            >
              {dict('subjectType', type)}
            </button>
          ))}
        </div>
        <div className="flex flex-wrap items-end gap-3 text-sm">
          {(['subjectCode', 'subjectName', 'parentCode'] as const).map((key) => (
            <label key={key} className="flex flex-col gap-1 text-default-600">
              {t(`subjects.filter.${key}`)}
              <Input
                className="h-8 w-40"
                value={s.filter[key]}
                placeholder={t(`subjects.filter.${key}Placeholder`)}
                onChange={(e) => s.setFilter({ [key]: e.target.value })}
              />
            </label>
          ))}
          <label className="flex flex-col gap-1 text-default-600">
            {t('subjects.filter.direction')}
            <select className={selectClass} value={s.filter.direction} onChange={(e) => s.setFilter({ direction: e.target.value })}>
              <option value="">{t('subjects.filter.all')}</option>
              <option value="1">{dict('direction', 1)}</option>
              <option value="2">{dict('direction', 2)}</option>
            </select>
          </label>
          <label className="flex flex-col gap-1 text-default-600">
            {t('subjects.filter.status')}
            <select className={selectClass} value={s.filter.status} onChange={(e) => s.setFilter({ status: e.target.value })}>
              <option value="">{t('subjects.filter.all')}</option>
              <option value="1">{dict('status', 1)}</option>
              <option value="0">{dict('status', 0)}</option>
            </select>
          </label>
          <Button size="sm" onClick={s.search}>
            {t('subjects.filter.search')}
          </Button>
          <Button size="sm" variant="outline" onClick={s.reset}>
            {t('subjects.filter.reset')}
          </Button>
        </div>
        <div className="overflow-x-auto">
          <table className="w-full text-sm" aria-label={t('subjects.title')} aria-busy={s.loading || undefined}>
            <thead className="bg-default-100 text-left text-default-600">
              <tr>
                {COLUMNS.map((c) => (
                  <th key={c} className="px-3 py-2 font-medium whitespace-nowrap">
                    {t(`subjects.column.${c}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {s.loading && s.rows.length === 0 ? (
                <tr>
                  <td colSpan={COLUMNS.length} className="px-3 py-8 text-center text-default-500">
                    <span className="inline-flex items-center gap-2">
                      <Spinner className="size-4" />
                      {t('subjects.loading')}
                    </span>
                  </td>
                </tr>
              ) : s.rows.length === 0 ? (
                <tr>
                  <td colSpan={COLUMNS.length} className="px-3 py-8 text-center text-default-500">
                    {t('subjects.noData')}
                  </td>
                </tr>
              ) : (
                s.rows.map(({ subject: row, depth, children }) => (
                  <tr
                    key={row.subjectCode}
                    data-subject={row.subjectCode}
                    draggable
                    onDragStart={(e) => {
                      s.setDragSource(row);
                      e.dataTransfer.setData('text/plain', row.subjectCode);
                      e.dataTransfer.effectAllowed = 'move';
                    }}
                    onDragEnd={() => {
                      s.setDragSource(null);
                      s.setDropTarget(null);
                    }}
                    onDragOver={(e) => {
                      if (!acceptsDrop(s.roots, s.dragSource, row)) return;
                      e.preventDefault();
                      e.dataTransfer.dropEffect = 'move';
                      if (s.dropTarget !== row.subjectCode) s.setDropTarget(row.subjectCode);
                    }}
                    onDragLeave={() => s.dropTarget === row.subjectCode && s.setDropTarget(null)}
                    onDrop={(e) => {
                      e.preventDefault();
                      s.drop(row);
                    }}
                    className={cn('border-t border-divider', s.dropTarget === row.subjectCode && 'bg-primary-50 outline outline-2 outline-primary')}
                  >
                    <td className="px-3 py-2 whitespace-nowrap">{codeCell(row, depth, children.length > 0)}</td>
                    <td className="px-3 py-2">{row.subjectName}</td>
                    <td className="px-3 py-2 whitespace-nowrap">{dict('subjectLevel', row.subjectLevel)}</td>
                    <td className="px-3 py-2">{!row.parentCode || row.parentCode === '0' ? '—' : row.parentCode}</td>
                    <td className="px-3 py-2 whitespace-nowrap">{dict('subjectType', row.subjectType)}</td>
                    <td className="px-3 py-2 whitespace-nowrap">{dict('direction', row.direction)}</td>
                    <td className="px-3 py-2 whitespace-nowrap">{dict('isLeaf', row.isLeaf)}</td>
                    <td className="px-3 py-2">
                      <span
                        className={cn(
                          'inline-flex rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap',
                          row.status === 1 ? 'bg-success-50 text-success' : 'bg-default-100 text-default-600',
                        )}
                      >
                        {dict('status', row.status)}
                      </span>
                    </td>
                    <td className="px-3 py-2 whitespace-nowrap">
                      <div className="flex gap-1">
                        <Button size="sm" variant="link" onClick={() => void s.openEdit(row)}>
                          {t('subjects.modify')}
                        </Button>
                        <Button size="sm" variant="link" onClick={() => s.openChild(row)}>
                          {t('subjects.add')}
                        </Button>
                        <Button size="sm" variant="link" onClick={() => s.setMoving(row)}>
                          {t('subjects.moveTo')}
                        </Button>
                        <Button size="sm" variant="link" className="text-danger" onClick={() => void s.remove(row)}>
                          {t('subjects.delete')}
                        </Button>
                      </div>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </section>
      <SubjectDialog form={s.form} onChange={s.setForm} onSubmit={s.submit} saving={s.saving} />
      <MoveDialog hook={s} />
    </div>
  );
}

/** The keyboard way of a move: pick the new parent from the subjects it may go under. */
function MoveDialog({ hook }: { hook: ReturnType<typeof useSubjects> }) {
  const { t } = useTranslation('settings');
  const [target, setTarget] = useState('');
  const id = useId();
  const source = hook.moving;
  const targets = source ? moveTargets(hook.roots, hook.subjects, source) : [];
  const chosen = targets.find((s) => s.subjectCode === target);
  const close = () => {
    hook.setMoving(null);
    setTarget('');
  };
  return (
    <Dialog open={source !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent className="max-w-md" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('subjects.moveDialog.title', { name: source ? `${source.subjectCode} ${source.subjectName}` : '' })}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-1.5 text-sm text-default-600">
          <label htmlFor={id}>{t('subjects.moveDialog.target')}</label>
          <select id={id} className={cn(selectClass, 'h-9')} value={target} onChange={(e) => setTarget(e.target.value)}>
            <option value="">{t('subjects.moveDialog.placeholder')}</option>
            {targets.map((s) => (
              <option key={s.subjectCode} value={s.subjectCode}>
                {`${s.subjectCode} ${s.subjectName}`}
              </option>
            ))}
          </select>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            {t('subjects.cancel')}
          </Button>
          <Button
            disabled={!chosen || hook.saving}
            onClick={() => {
              if (source && chosen) hook.move(source, chosen, false);
              setTarget('');
            }}
          >
            {hook.saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
