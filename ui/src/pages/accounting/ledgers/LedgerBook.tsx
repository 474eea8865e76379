import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { Download, Printer, Search } from 'lucide-react';
import { useCallback, useId, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Pager } from '@/components/dataTable/Pager';
import { showError } from '@/components/feedback/toasts';
import { SubjectPicker } from '@/components/pickers/SubjectPicker';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { usePeriodCodes } from '../reports/usePeriodMonths';
import { selectClass } from '../reports/PeriodControls';
import { bookApi, type BookRange, type BookRow, type DetailBookPage, type GeneralBookPage, type GeneralBookSubject } from './bookApi';
import { BookPrint, type PrintedBook } from './BookPrint';
import { BookTable } from './BookTable';
import { useLedgerExport } from './useLedgerExport';

export interface LedgerBookProps {
  kind: 'detail' | 'general';
  /** The subject the list view had chosen, so switching views keeps it. */
  subjectId?: string | null;
}

const DETAIL_PAGE_SIZE = 50;
const GENERAL_PAGE_SIZE = 10;
/** Pages of the largest size the service gives, read until the book is whole, for printing. */
const PRINT_PAGE_SIZE = 500;
const PRINT_SUBJECTS_PAGE = 200;

const asLines = (rows: BookRow[]) => rows.map((row) => ({ kind: 'row' as const, row }));
const periodLabel = (code: string) => (code.length === 6 ? `${code.slice(0, 4)}-${code.slice(4)}` : code);

/**
 * The ledgers as a bookkeeper keeps them on paper (三栏式): one subject's entries over a range of
 * months with the opening, each month's total and the year to date; or, for the general ledger, those
 * totals subject by subject. Printed on A4 landscape with 过次页 and 承前页 at each page break.
 */
export function LedgerBook({ kind, subjectId: initialSubject }: LedgerBookProps) {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const id = useId();
  const codes = usePeriodCodes();
  const [draft, setDraft] = useState<BookRange>({ subjectId: initialSubject ?? undefined });
  const [applied, setApplied] = useState<BookRange>({ subjectId: initialSubject ?? undefined });
  const [page, setPage] = useState(1);
  const [printing, setPrinting] = useState<PrintedBook[] | null>(null);
  const [preparing, setPreparing] = useState(false);
  const detail = kind === 'detail';
  const ready = !detail || Boolean(applied.subjectId);
  const pageSize = detail ? DETAIL_PAGE_SIZE : GENERAL_PAGE_SIZE;

  const query = useQuery<DetailBookPage | GeneralBookPage>({
    queryKey: ['accounting', orgId, 'ledgerBook', kind, applied, page],
    queryFn: ({ signal }) => (detail ? bookApi.detail(applied, { pageNum: page, pageSize }, signal) : bookApi.general(applied, { pageNum: page, pageSize }, signal)),
    enabled: ready,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const exporting = useLedgerExport(detail ? 'detail' : 'general', () => (detail ? bookApi.exportDetail(applied) : bookApi.exportGeneral(applied)));

  const data = query.data;
  const rangeText = data ? t('book.range', { from: periodLabel(data.fromPeriod), to: periodLabel(data.toPeriod) }) : '';
  const subjects: GeneralBookSubject[] = useMemo(() => {
    if (!data) return [];
    return 'subject' in data ? [{ ...data.subject, currency: data.currency, rows: data.rows }] : data.rows;
  }, [data]);

  const handleSearch = () => {
    setApplied(draft);
    setPage(1);
  };

  const handlePrint = async () => {
    setPreparing(true);
    try {
      const books: PrintedBook[] = [];
      if (detail) {
        for (let pageNum = 1; ; pageNum += 1) {
          const part = await bookApi.detail(applied, { pageNum, pageSize: PRINT_PAGE_SIZE });
          if (books.length === 0) books.push({ subject: part.subject, currency: part.currency, fromPeriod: part.fromPeriod, toPeriod: part.toPeriod, rows: [] });
          books[0].rows.push(...part.rows);
          if (part.rows.length === 0 || books[0].rows.length >= part.total) break;
        }
      } else {
        for (let pageNum = 1; ; pageNum += 1) {
          const part = await bookApi.general(applied, { pageNum, pageSize: PRINT_SUBJECTS_PAGE });
          for (const s of part.rows) books.push({ subject: s, currency: s.currency, fromPeriod: part.fromPeriod, toPeriod: part.toPeriod, rows: s.rows });
          if (part.rows.length === 0 || books.length >= part.total) break;
        }
      }
      setPrinting(books);
    } catch (error) {
      showError(error, t('book.printFailed'));
    } finally {
      setPreparing(false);
    }
  };
  const handleDonePrinting = useCallback(() => setPrinting(null), []);

  const title = t(detail ? 'book.detailTitle' : 'book.generalTitle');
  return (
    <div className="flex flex-col gap-4 rounded-xl border border-divider bg-content1 p-4">
      <div className="flex flex-wrap items-end gap-3">
        <SubjectPicker size="sm" className="w-60" label={t('book.subject')} isRequired={detail} value={draft.subjectId ?? null} onChange={(subjectId) => setDraft((d) => ({ ...d, subjectId: subjectId ?? undefined }))} />
        {(['fromPeriod', 'toPeriod'] as const).map((field) => (
          <label key={field} className="flex flex-col gap-1 text-xs text-default-600" htmlFor={`${id}-${field}`}>
            {t(`book.${field}`)}
            <select id={`${id}-${field}`} className={selectClass} value={draft[field] ?? ''} onChange={(e) => setDraft((d) => ({ ...d, [field]: e.target.value || undefined }))}>
              <option value="">{t('book.defaultPeriod')}</option>
              {(codes ?? []).map((code) => (
                <option key={code} value={code}>
                  {periodLabel(code)}
                </option>
              ))}
            </select>
          </label>
        ))}
        <Button size="sm" onClick={handleSearch}>
          <Search className="size-4" aria-hidden />
          {t('common.search')}
        </Button>
        <Button size="sm" variant="outline" disabled={!ready || exporting.pending} onClick={exporting.run}>
          <Download className="size-4" aria-hidden />
          {t('common.export')}
        </Button>
        <Button size="sm" variant="outline" disabled={!ready || preparing || !data} onClick={() => void handlePrint()}>
          <Printer className="size-4" aria-hidden />
          {t('book.print')}
        </Button>
      </div>
      {!ready ? (
        <p className="py-8 text-center text-sm text-default-500">{t('book.chooseSubject')}</p>
      ) : query.isError ? (
        <p role="alert" className="py-8 text-center text-sm text-danger">
          {query.error instanceof Error && query.error.message ? query.error.message : t('book.loadFailed')}
        </p>
      ) : !data ? (
        <p className="flex items-center justify-center gap-2 py-8 text-sm text-default-500">
          <Spinner />
          {t('book.loading')}
        </p>
      ) : subjects.length === 0 ? (
        <p className="py-8 text-center text-sm text-default-500">{t('book.empty')}</p>
      ) : (
        <>
          {subjects.map((s) => (
            <section key={s.subjectId} className="flex flex-col gap-2">
              <h3 className="flex flex-wrap justify-between gap-2 text-sm font-medium text-foreground">
                <span>{t('book.subjectHeading', { code: s.subjectCode, name: s.subjectName })}</span>
                <span className="text-default-500">{rangeText}</span>
              </h3>
              <BookTable lines={asLines(s.rows)} withVoucher={detail} currency={s.currency} ariaLabel={`${title} ${s.subjectCode}`} />
            </section>
          ))}
          <Pager className="self-end" page={page} pageSize={pageSize} total={data.total} onPageChange={setPage} />
        </>
      )}
      {printing && <BookPrint title={title} books={printing} withVoucher={detail} onDone={handleDonePrinting} />}
    </div>
  );
}
