import { ChevronDown, Download, FileUp, RefreshCw, Undo2 } from 'lucide-react';
import { useId, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Pager } from '@/components/dataTable/Pager';
import { formatDateTime } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import type { BatchSettlement, BatchSummary } from './migrationApi';
import { currentStep, megabytes, recordText } from './migrationState';
import { MigrationStatusChip } from './MigrationStatusChip';
import { useMigrationPage, type MigrationPageState } from './useMigrationPage';

const selectClass = 'h-9 w-full rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground disabled:opacity-50';
const inputClass = selectClass;
const box = 'rounded-xl border border-divider bg-content1 p-4';

function Field({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="flex min-w-0 flex-col gap-1">
      <label htmlFor={id} className="text-xs font-medium text-default-600">
        {label}
      </label>
      {children(id)}
    </div>
  );
}

function Steps({ step }: { step: number }) {
  const { t } = useTranslation('migration');
  return (
    <div className="flex flex-col gap-2">
      <ol className="grid grid-cols-4 gap-2">
        {[1, 2, 3, 4].map((n) => (
          <li key={n} className={cn('flex items-center gap-2 text-sm', n === step ? 'font-semibold text-primary' : 'text-default-500')}>
            <span
              className={cn(
                'inline-flex size-6 items-center justify-center rounded-full border text-xs',
                n <= step ? 'border-primary bg-primary text-primary-foreground' : 'border-divider',
              )}
            >
              {n}
            </span>
            {t(`steps.${n}`)}
          </li>
        ))}
      </ol>
      <div role="progressbar" aria-label={t('steps.label')} aria-valuenow={step * 25} aria-valuemin={0} aria-valuemax={100} className="h-1.5 rounded-full bg-default-100">
        <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${step * 25}%` }} />
      </div>
    </div>
  );
}

function SourceBox({ s }: { s: MigrationPageState }) {
  const { t } = useTranslation('migration');
  const catalog = s.catalog.data!;
  const locked = s.busy === 'commit';
  return (
    <section aria-label={t('source.box')} className={cn(box, 'flex flex-col gap-3')}>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-4">
        <Field label={t('source.dataset')}>
          {(id) => (
            <select id={id} className={selectClass} value={s.datasetId} disabled={locked} onChange={(e) => s.changeDataset(e.target.value)}>
              {catalog.datasets.map((d) => (
                <option key={d.id} value={d.id}>
                  {d.label}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label={t('source.system')}>
          {(id) => (
            <select id={id} className={selectClass} value={s.source} disabled={locked} onChange={(e) => s.changeSource(e.target.value)}>
              <option value="" disabled>
                {t('source.systemPlaceholder')}
              </option>
              {catalog.sources.map((o) => (
                <option key={o.id} value={o.id}>
                  {o.label}
                </option>
              ))}
            </select>
          )}
        </Field>
        {s.settlement ? (
          <Field label={t('source.store')}>
            {(id) => (
              <select id={id} className={selectClass} value={s.sourceAccount} disabled={locked || !s.inspection} onChange={(e) => s.changeAccount(e.target.value)}>
                <option value="" disabled>
                  {s.inspection ? t('source.storePlaceholder') : t('source.storeAfterFile')}
                </option>
                {(s.inspection?.stores ?? []).map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            )}
          </Field>
        ) : (
          <Field label={t('source.account')}>
            {(id) => (
              <input id={id} className={inputClass} value={s.sourceAccount} disabled={locked} placeholder={t('source.accountPlaceholder')} onChange={(e) => s.changeAccount(e.target.value)} />
            )}
          </Field>
        )}
        <Field label={t('source.timezone')}>
          {(id) => (
            <input id={id} className={inputClass} value={s.timezone} disabled={locked} placeholder={t('source.timezonePlaceholder')} onChange={(e) => s.changeTimezone(e.target.value)} />
          )}
        </Field>
      </div>
      <p className="text-xs text-default-500">
        {s.dataset?.description}
        {t('source.note')}
      </p>
      <FileArea s={s} />
      {s.inspection && s.dataset && <MappingArea s={s} />}
    </section>
  );
}

function FileArea({ s }: { s: MigrationPageState }) {
  const { t, i18n } = useTranslation('migration');
  const input = useRef<HTMLInputElement>(null);
  const limits = s.catalog.data!.limits;
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-dashed border-divider p-3">
      <div className="min-w-0">
        <div className="truncate text-sm font-medium">{s.file?.name ?? t('file.none')}</div>
        <div className="text-xs text-default-500">
          {t('file.limits', { mb: megabytes(limits.maxBytes), rows: limits.maxRows.toLocaleString(i18n.language === 'en-US' ? 'en-US' : 'en-US') })}
          {s.inspection && t('file.read', { count: s.inspection.rowCount })}
        </div>
      </div>
      {s.inspection?.sheets && s.inspection.sheets.length > 1 && (
        <label className="flex items-center gap-2 text-xs text-default-600">
          {t('file.sheet')}
          <select className={cn(selectClass, 'w-40')} value={s.sheet ?? ''} disabled={!s.idle} onChange={(e) => s.changeSheet(e.target.value)}>
            {s.inspection.sheets.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
        </label>
      )}
      <input
        key={s.fileInputKey}
        ref={input}
        type="file"
        accept=".xlsx,.csv,.txt,.tsv"
        aria-label={t('file.input')}
        className="sr-only"
        disabled={s.busy === 'commit'}
        onChange={(e) => s.chooseFile(e.target.files?.[0])}
      />
      <Button variant="outline" size="sm" disabled={s.busy === 'commit'} onClick={() => input.current?.click()}>
        <FileUp className="size-4" aria-hidden />
        {s.file ? t('file.change') : t('file.choose')}
      </Button>
    </div>
  );
}

function MappingArea({ s }: { s: MigrationPageState }) {
  const { t } = useTranslation('migration');
  const inspection = s.inspection!;
  const sample = inspection.sampleRows[0] ?? {};
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <h2 className="text-sm font-semibold">
          {t('mapping.heading')}
          <span className="font-normal text-default-500">{t('mapping.hint')}</span>
        </h2>
        <span className="rounded-md bg-default-100 px-2 py-0.5 text-xs">{t('mapping.columns', { count: inspection.headers.length })}</span>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        {s.dataset!.fields.map((field) => {
          const column = s.mapping[field.key] ?? '';
          const value = column ? sample[column] : undefined;
          return (
            <Field key={field.key} label={field.required ? `${field.label} *` : field.label}>
              {(id) => (
                <>
                  <select
                    id={id}
                    className={selectClass}
                    value={column}
                    disabled={s.busy === 'commit'}
                    onChange={(e) => {
                      const next = { ...s.mapping };
                      if (e.target.value) next[field.key] = e.target.value;
                      else delete next[field.key];
                      s.changeMapping(next);
                    }}
                  >
                    <option value="" disabled hidden>
                      {t('mapping.placeholder')}
                    </option>
                    <option value="">{t('mapping.none')}</option>
                    {inspection.headers.map((h) => (
                      <option key={h} value={h}>
                        {h}
                      </option>
                    ))}
                  </select>
                  <span className="truncate text-xs text-default-500">
                    {column ? t('mapping.sample', { value: value ? value : t('mapping.empty') }) : field.key}
                  </span>
                </>
              )}
            </Field>
          );
        })}
      </div>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <p className="text-xs text-default-500">{t('mapping.note')}</p>
        <div className="flex items-center gap-3">
          {s.idle && s.waitingFor && <span className="text-xs text-default-500">{t(`wait.${s.waitingFor}`)}</span>}
          <Button disabled={!s.canPreview} onClick={s.preview}>
            {t('mapping.preview')}
          </Button>
        </div>
      </div>
    </div>
  );
}

const TILES: { key: keyof BatchSummary; danger?: boolean }[] = [
  { key: 'total' },
  { key: 'valid' },
  { key: 'invalid', danger: true },
  { key: 'duplicate' },
  { key: 'conflict', danger: true },
  { key: 'inserted' },
];

const day = (text: string) => text.slice(0, 10);

function SettlementTable({ settlements }: { settlements: BatchSettlement[] }) {
  const { t } = useTranslation('migration');
  return (
    <div className="overflow-auto rounded-lg border border-divider">
      <table aria-label={t('settlement.table')} className="w-full text-sm">
        <thead className="bg-default-50 text-left text-xs text-default-600">
          <tr>
            <th className="px-3 py-2">{t('settlement.id')}</th>
            <th className="px-3 py-2">{t('settlement.period')}</th>
            <th className="px-3 py-2">{t('settlement.currency')}</th>
            <th className="px-3 py-2 text-right">{t('settlement.total')}</th>
            <th className="px-3 py-2 text-right">{t('settlement.lines')}</th>
            <th className="px-3 py-2">{t('settlement.check')}</th>
          </tr>
        </thead>
        <tbody>
          {settlements.map((st) => (
            <tr key={st.settlementId} className="border-t border-divider">
              <td className="px-3 py-2 tabular-nums">{st.settlementId}</td>
              <td className="px-3 py-2 tabular-nums">{st.start || st.end ? `${day(st.start)} ~ ${day(st.end)}` : '—'}</td>
              <td className="px-3 py-2">{st.currency || '—'}</td>
              <td className="px-3 py-2 text-right tabular-nums">{st.total ?? '—'}</td>
              <td className="px-3 py-2 text-right tabular-nums">{formatNumber(st.lines)}</td>
              <td className={cn('px-3 py-2', st.addsUp ? 'text-success' : 'text-danger')}>
                {st.addsUp ? t('settlement.addsUp') : t('settlement.differs', { sum: st.linesTotal ?? '—' })}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function BatchBox({ s }: { s: MigrationPageState }) {
  const { t } = useTranslation('migration');
  const batch = s.batch!;
  const committed = batch.status === 'committed';
  const pages = Math.ceil(batch.totalRows / batch.pageSize);
  return (
    <section aria-label={t('batch.box')} className={cn(box, 'flex flex-col gap-3')}>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="min-w-0">
          <div className="flex items-center gap-2">
            <h2 className="text-base font-semibold">{committed ? t('batch.result') : t('batch.preview')}</h2>
            <MigrationStatusChip status={batch.status} />
          </div>
          <p className="truncate text-xs text-default-500">
            {batch.fileName} · {batch.source} / {batch.sourceAccount} · {batch.id}
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          {committed && (
            <Button variant="outline" size="sm" disabled={!s.idle} onClick={s.undo}>
              <Undo2 className="size-4" aria-hidden />
              {t('batch.undo')}
            </Button>
          )}
          {(['original', 'normalized', 'errors'] as const).map((kind) => (
            <Button key={kind} variant="outline" size="sm" disabled={!s.idle} onClick={() => s.downloadBatchFile(kind)}>
              <Download className="size-4" aria-hidden />
              {t(`download.${kind}`)}
            </Button>
          ))}
        </div>
      </div>
      <dl className="grid grid-cols-3 gap-2 md:grid-cols-6">
        {TILES.map(({ key, danger }) => (
          <div key={key} className="rounded-lg bg-default-50 p-3">
            <dt className="text-xs text-default-500">{t(`batch.${key}`)}</dt>
            <dd className={cn('text-lg font-semibold tabular-nums', danger && 'text-danger')}>{formatNumber(batch.summary[key])}</dd>
          </div>
        ))}
      </dl>
      {batch.warnings && batch.warnings.length > 0 && (
        <ul aria-label={t('batch.warnings')} className="flex flex-col gap-1 rounded-lg border border-warning/30 bg-warning/10 px-3 py-2 text-sm text-warning-700">
          {batch.warnings.map((w) => (
            <li key={w}>{w}</li>
          ))}
        </ul>
      )}
      {batch.settlements && batch.settlements.length > 0 && <SettlementTable settlements={batch.settlements} />}
      <div className="overflow-auto rounded-lg border border-divider">
        <table aria-label={t('batch.table')} className="w-full text-sm">
          <thead className="bg-default-50 text-left text-xs text-default-600">
            <tr>
              <th className="px-3 py-2">{t('batch.rowNumber')}</th>
              <th className="px-3 py-2">{t('batch.status')}</th>
              <th className="px-3 py-2">{t('batch.record')}</th>
              <th className="px-3 py-2">{t('batch.errors')}</th>
            </tr>
          </thead>
          <tbody>
            {batch.rows.length === 0 ? (
              <tr>
                <td colSpan={4} className="px-3 py-6 text-center text-default-500">
                  {t('batch.empty')}
                </td>
              </tr>
            ) : (
              batch.rows.map((row) => (
                <tr key={row.rowNumber} className="border-t border-divider align-top">
                  <td className="px-3 py-2 tabular-nums">{row.rowNumber}</td>
                  <td className="px-3 py-2">
                    <MigrationStatusChip status={row.status} />
                  </td>
                  <td className="px-3 py-2 break-all">
                    {recordText(row.data)}
                    {row.targetId && <div className="text-xs text-default-500">{t('batch.target', { id: row.targetId })}</div>}
                  </td>
                  <td className={cn('px-3 py-2', row.errors.length > 0 && 'text-danger')}>{row.errors.length ? row.errors.join(t('text.clauseSeparator', { ns: 'common' })) : '—'}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
      {batch.totalRows > batch.pageSize && (
        <div role="navigation" aria-label={t('batch.pager')} className={cn('flex justify-end', !s.idle && 'pointer-events-none opacity-50')}>
          <Pager page={batch.page} pageSize={batch.pageSize} total={Math.min(batch.totalRows, pages * batch.pageSize)} onPageChange={(p) => s.openBatch(batch.id, p)} />
        </div>
      )}
      {!committed && (
        <div className="flex flex-wrap items-center justify-between gap-3 border-t border-divider pt-3">
          <div className="flex flex-col gap-1">
            <label className={cn('flex items-center gap-2 text-sm', !s.committable && 'opacity-50')}>
              <input type="checkbox" checked={s.confirmed} disabled={!s.committable || !s.idle} onChange={(e) => s.setConfirmed(e.target.checked)} />
              {t('batch.confirm')}
            </label>
            {!s.committable && <p className="text-sm text-danger">{t('batch.blocked')}</p>}
          </div>
          <Button disabled={!s.committable || !s.confirmed || !s.idle} onClick={s.commit}>
            {t('batch.commit')}
          </Button>
        </div>
      )}
    </section>
  );
}

function HistoryPanel({ s }: { s: MigrationPageState }) {
  const { t } = useTranslation('migration');
  const [open, setOpen] = useState(true);
  const list = s.history.data;
  const labelOf = (id: string) => s.catalog.data?.datasets.find((d) => d.id === id)?.label ?? id;
  return (
    <section className={cn(box, 'flex flex-col gap-3')}>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <button type="button" className="flex items-center gap-2 text-left" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          <ChevronDown className={cn('size-4 transition-transform', !open && '-rotate-90')} aria-hidden />
          <span>
            <span className="block text-base font-semibold">{t('history.title')}</span>
            <span className="block text-xs text-default-500">{t('history.subtitle')}</span>
          </span>
        </button>
        <div className="flex items-center gap-3">
          <span className="text-xs text-default-500">{t('history.count', { total: list?.total ?? 0 })}</span>
          <Button variant="outline" size="sm" onClick={s.refreshHistory}>
            <RefreshCw className="size-4" aria-hidden />
            {t('history.refresh')}
          </Button>
        </div>
      </div>
      {open && (
        <>
          {s.history.error && (
            <p role="alert" className="text-sm text-danger">
              {s.history.error.message}
            </p>
          )}
          <div className="overflow-auto rounded-lg border border-divider">
            <table aria-label={t('history.table')} className="w-full text-sm">
              <thead className="bg-default-50 text-left text-xs text-default-600">
                <tr>
                  <th className="px-3 py-2">{t('history.file')}</th>
                  <th className="px-3 py-2">{t('history.dataset')}</th>
                  <th className="px-3 py-2">{t('history.createdAt')}</th>
                  <th className="px-3 py-2">{t('history.status')}</th>
                  <th className="px-3 py-2">{t('history.actions')}</th>
                </tr>
              </thead>
              <tbody>
                {!list?.data.length ? (
                  <tr>
                    <td colSpan={5} className="px-3 py-6 text-center text-default-500">
                      {list ? t('history.empty') : t('history.loading')}
                    </td>
                  </tr>
                ) : (
                  list.data.map((b) => (
                    <tr key={b.id} className="border-t border-divider">
                      <td className="px-3 py-2">
                        <div className="font-medium">{b.fileName}</div>
                        <div className="text-xs text-default-500">
                          {b.source} / {b.sourceAccount}
                        </div>
                      </td>
                      <td className="px-3 py-2">{labelOf(b.dataset)}</td>
                      <td className="px-3 py-2 tabular-nums">{formatDateTime(b.createdAt)}</td>
                      <td className="px-3 py-2">
                        <MigrationStatusChip status={b.status} />
                      </td>
                      <td className="px-3 py-2">
                        <Button variant="link" size="sm" disabled={!s.idle} onClick={() => s.openBatch(b.id)}>
                          {t('history.open')}
                        </Button>
                      </td>
                    </tr>
                  ))
                )}
              </tbody>
            </table>
          </div>
          {list && list.total > list.pageSize && (
            <div role="navigation" aria-label={t('history.pager')} className="flex justify-end">
              <Pager page={s.historyPage} pageSize={list.pageSize} total={list.total} onPageChange={s.setHistoryPage} />
            </div>
          )}
        </>
      )}
    </section>
  );
}

/** /migration: files from other systems, read and checked by the service, committed only after a clean preview. */
export function MigrationPage() {
  const { t } = useTranslation('migration');
  const s = useMigrationPage();
  const ready = Boolean(s.catalog.data);
  const step = currentStep(s.batch, Boolean(s.inspection));
  return (
    <div className="flex flex-col gap-4 p-5">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <p className="text-xs text-default-500">{t('breadcrumb')}</p>
          <h1 className="text-xl font-semibold tracking-tight">{t('title')}</h1>
          <p className="text-sm text-default-500">{t('subtitle')}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <select aria-label={t('format.label')} className={cn(selectClass, 'w-24')} value={s.format} onChange={(e) => s.setFormat(e.target.value as 'xlsx' | 'csv')}>
            <option value="xlsx">{t('format.xlsx')}</option>
            <option value="csv">{t('format.csv')}</option>
          </select>
          <Button variant="outline" size="sm" disabled={!ready || !s.idle} onClick={s.downloadTemplate}>
            {t('download.template')}
          </Button>
          <Button variant="outline" size="sm" disabled={!ready || !s.idle} onClick={s.downloadExport}>
            {t('download.export')}
          </Button>
          <Button variant="outline" size="sm" disabled={!ready || !s.idle} onClick={s.downloadReferences}>
            {t('download.references')}
          </Button>
        </div>
      </header>
      <Steps step={step} />
      {s.busy && (
        <p className="flex items-center gap-2 text-sm text-default-600" role="status">
          <Spinner />
          {/* Once the file is sent, the service is reading and checking it: the operation's own label says so. */}
          {s.uploaded !== null && s.uploaded < 100 ? t('busy.upload', { percent: s.uploaded }) : t(`busy.${s.busy}`)}…
        </p>
      )}
      {s.error && (
        <div role="alert" className="rounded-lg border border-danger/30 bg-danger/10 px-3 py-2 text-sm text-danger">
          {s.error}
        </div>
      )}
      {!ready ? (
        s.catalog.error ? (
          <div className="flex items-center gap-3">
            <p role="alert" className="text-sm text-danger">
              {s.catalog.error.message}
            </p>
            <Button variant="outline" size="sm" onClick={s.reloadCatalog}>
              {t('catalog.reload')}
            </Button>
          </div>
        ) : (
          <p className="flex items-center gap-2 text-sm text-default-500">
            <Spinner />
            {t('catalog.loading')}
          </p>
        )
      ) : (
        <SourceBox s={s} />
      )}
      <p className="rounded-lg border border-warning/30 bg-warning/10 px-3 py-2 text-xs text-warning-700">{t('warning')}</p>
      {s.batch && <BatchBox s={s} />}
      <HistoryPanel s={s} />
    </div>
  );
}
