import { useEffect } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { storageKeys } from '@/core/auth/storageKeys';
import type { BookRow, BookSubject } from './bookApi';
import { paginateBook } from './bookPages';
import { BookTable } from './BookTable';

export interface PrintedBook {
  subject: BookSubject;
  currency?: string | null;
  fromPeriod: string;
  toPeriod: string;
  rows: BookRow[];
}

export interface BookPrintProps {
  title: string;
  books: PrintedBook[];
  withVoucher: boolean;
  /** Called once the print dialog has closed. */
  onDone: () => void;
}

/** Ruled lines that fit an A4 landscape sheet under the heading at the print stylesheet's row height. */
export const BOOK_LINES_PER_PAGE = 22;

const periodLabel = (code: string) => (code.length === 6 ? `${code.slice(0, 4)}-${code.slice(4)}` : code);

function companyName(): string {
  try {
    return window.localStorage.getItem(storageKeys.companyName) ?? '';
  } catch {
    return '';
  }
}

/**
 * The book as it goes on paper: every subject starts a sheet; each sheet repeats the title, the
 * subject and the months and is numbered within its subject, so pages can be filed subject by subject.
 */
export function BookPrint({ title, books, withVoucher, onDone }: BookPrintProps) {
  const { t } = useTranslation('ledger');
  useEffect(() => {
    window.print();
    onDone();
  }, [onDone]);
  const company = companyName();
  return createPortal(
    <div className="book-print" data-testid="book-print">
      {books.map((book) => {
        const pages = paginateBook(book.rows, BOOK_LINES_PER_PAGE);
        return pages.map((lines, index) => (
          <section key={`${book.subject.subjectId}-${index}`} className="book-print-sheet">
            <h1>{title}</h1>
            <p className="book-print-meta">
              <span>{t('book.subjectHeading', { code: book.subject.subjectCode, name: book.subject.subjectName })}</span>
              <span>{t('book.range', { from: periodLabel(book.fromPeriod), to: periodLabel(book.toPeriod) })}</span>
              {company && <span>{t('reportPrint.company', { name: company })}</span>}
              <span>{t('book.pageOf', { page: index + 1, pages: pages.length })}</span>
            </p>
            <BookTable lines={lines} withVoucher={withVoucher} currency={book.currency} ariaLabel={`${title} ${book.subject.subjectCode}`} />
          </section>
        ));
      })}
    </div>,
    document.body,
  );
}
