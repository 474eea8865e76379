import type { ColumnDef } from '@tanstack/react-table';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { MonthField } from '@/components/dateField/MonthField';
import { todayIso } from '@/components/dateField/dateText';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import type { AccountLink, FundCheckRow, MonthVouchers, VoucherTiming } from './fundBooksApi';
import { acceptProposals, chosenSubject, linkChanges, linkKey, subjectsFor, type LinkDraft } from './linkDraft';
import { useFundBooks } from './useFundBooks';

const selectClass = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';
const DASH = '—';

/** The table's id is the account's page key: a fund and a platform account may share an id. */
interface LinkRow {
  id: string;
  account: AccountLink;
}

/** Each fund and platform account linked to the subject that holds its money, and the two compared at a month's end. */
export function FundBooksPage() {
  const { t } = useTranslation('funds');
  const [month, setMonth] = useState(todayIso().slice(0, 7));
  const [draft, setDraft] = useState<LinkDraft>({});
  const { links, check, save, settings, saveSettings, generate } = useFundBooks(month);
  const timing = settings.data?.voucherTiming;
  const accounts = links.data?.accounts ?? [];
  const subjects = links.data?.moneySubjects ?? [];
  const changes = linkChanges(accounts, draft);

  const handleSave = () =>
    save.mutate(changes, {
      onSuccess: () => {
        setDraft({});
        showSuccess(t('books.saved', { count: changes.length }));
      },
    });

  const handleTiming = (voucherTiming: VoucherTiming) =>
    saveSettings.mutate({ voucherTiming }, { onSuccess: () => showSuccess(t(`books.timing.saved.${voucherTiming}`)) });
  const handleGenerate = () =>
    generate.mutate(undefined, {
      onSuccess: (made?: MonthVouchers) => {
        if (!made) return;
        showSuccess(t('books.generated', { drafted: made.drafted, replaced: made.replaced, kept: made.kept, unbookable: made.unbookable }));
        if (made.refused.length > 0) showError(null, t('books.refused', { list: made.refused.join(t('books.separator')) }));
      },
    });

  const linkColumns: ColumnDef<LinkRow>[] = [
    { id: 'name', header: t('books.cols.account'), cell: ({ row }) => row.original.account.name },
    { id: 'kind', header: t('books.cols.kind'), cell: ({ row }) => t(`books.kind.${row.original.account.kind}`) },
    { id: 'currency', header: t('books.cols.currency'), meta: { width: 80 }, cell: ({ row }) => row.original.account.currency },
    {
      id: 'subject',
      header: t('books.cols.subject'),
      cell: ({ row }) => (
        <select
          aria-label={t('books.subjectOf', { name: row.original.account.name })}
          className={selectClass}
          value={chosenSubject(row.original.account, draft)}
          onChange={(e) => setDraft((d) => ({ ...d, [row.original.id]: e.target.value }))}
        >
          <option value="">{t('books.unlinked')}</option>
          {subjectsFor(row.original.account, subjects).map((s) => (
            <option key={s.id} value={s.id}>
              {s.code} {s.name}
            </option>
          ))}
        </select>
      ),
    },
    {
      id: 'proposed',
      header: t('books.cols.proposed'),
      cell: ({ row }) => {
        const { proposed } = row.original.account;
        return proposed ? `${proposed.code} ${proposed.name}` : DASH;
      },
    },
  ];

  const amount = (value: string | null, currency: string) => (value === null ? DASH : formatAmount(value, currency));
  const checkColumns: ColumnDef<FundCheckRow & { id: string }>[] = [
    { id: 'account', header: t('books.cols.account'), cell: ({ row }) => row.original.accountName },
    {
      id: 'subject',
      header: t('books.cols.subject'),
      cell: ({ row }) => (row.original.subject ? `${row.original.subject.code} ${row.original.subject.name}` : t('books.unlinked')),
    },
    { id: 'journal', header: t('books.cols.journal'), meta: { align: 'end' }, cell: ({ row }) => amount(row.original.journalBalance, row.original.currency) },
    {
      id: 'books',
      header: t('books.cols.books'),
      meta: { align: 'end' },
      cell: ({ row }) =>
        row.original.subjectOriginalBalance !== null
          ? amount(row.original.subjectOriginalBalance, row.original.currency)
          : amount(row.original.subjectBalance, 'CNY'),
    },
    { id: 'unposted', header: t('books.cols.unposted'), meta: { align: 'end' }, cell: ({ row }) => amount(row.original.unpostedMovement, 'CNY') },
    {
      id: 'difference',
      header: t('books.cols.difference'),
      meta: { align: 'end' },
      cell: ({ row }) => (
        <span className={row.original.agrees ? 'text-success' : 'text-danger'}>
          {row.original.agrees ? t('books.agrees') : amount(row.original.difference, row.original.currency)}
        </span>
      ),
    },
    {
      id: 'unbooked',
      header: t('books.cols.unbooked'),
      cell: ({ row }) => {
        const { unbooked, unbookedCount } = row.original;
        if (unbookedCount === 0) return DASH;
        const shown = unbooked.slice(0, 3).map((d) => `${d.day} ${d.number || t(`books.docKind.${d.kind}`)} ${formatAmount(d.amount)}`);
        return (
          <span title={unbooked.map((d) => `${d.day} ${d.number} ${d.amount}`).join('\n')}>
            {shown.join('；')}
            {unbookedCount > shown.length ? t('books.more', { count: unbookedCount }) : ''}
          </span>
        );
      },
    },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('books.title')} description={t('books.description')} />
      <section className="flex flex-col gap-3" aria-label={t('books.linksTitle')}>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h2 className="text-base font-semibold">{t('books.linksTitle')}</h2>
          <div className="flex gap-2">
            <Button size="sm" variant="outline" onClick={() => setDraft((d) => acceptProposals(accounts, d))}>
              {t('books.acceptProposals')}
            </Button>
            <Button size="sm" disabled={changes.length === 0 || save.isPending} onClick={handleSave}>
              {t('books.save')}
            </Button>
          </div>
        </div>
        <DataTable
          ariaLabel={t('books.linksTitle')}
          columns={linkColumns}
          rows={accounts.map((account) => ({ id: linkKey(account), account }))}
          loading={links.isFetching}
          emptyText={t('books.noAccounts')}
        />
      </section>
      <section className="flex flex-col gap-3" aria-label={t('books.checkTitle')}>
        <div className="flex flex-wrap items-center gap-3">
          <h2 className="text-base font-semibold">{t('books.checkTitle')}</h2>
          <MonthField size="sm" className="w-36" aria-label={t('books.month')} value={month} onChange={setMonth} />
          {check.data ? (
            <span className="text-sm text-default-500">
              {t('books.summary', { disagreeing: check.data.disagreeing, unbooked: check.data.unbooked })}
            </span>
          ) : null}
          <div className="ml-auto flex flex-wrap items-center gap-2">
            <select
              aria-label={t('books.timing.label')}
              className={selectClass}
              value={timing ?? ''}
              disabled={!timing || saveSettings.isPending}
              onChange={(e) => handleTiming(e.target.value as VoucherTiming)}
            >
              {!timing && <option value="" />}
              <option value="document">{t('books.timing.document')}</option>
              <option value="monthEnd">{t('books.timing.monthEnd')}</option>
            </select>
            <Button size="sm" variant="outline" disabled={month.length !== 7 || generate.isPending} onClick={handleGenerate}>
              {t('books.generate')}
            </Button>
          </div>
        </div>
        {check.error ? <p className="text-sm text-danger">{(check.error as Error).message}</p> : null}
        <DataTable
          ariaLabel={t('books.checkTitle')}
          columns={checkColumns}
          rows={(check.data?.accounts ?? []).map((r) => ({ ...r, id: r.accountId }))}
          loading={check.isFetching}
          emptyText={t('books.noAccounts')}
        />
      </section>
    </div>
  );
}
