import { formatAmount } from '@/components/format/formatAmount';
import { formatDate, formatDateTime } from '@/components/format/formatDate';
import { useStoredWord } from '@/core/i18n/storedWords';

/** One posting of a journal day; `number` is empty for a manual posting, which alone can be reversed. */
export interface PostingRow {
  id: string;
  createtime: string;
  name?: string | null;
  number?: string | null;
  sku?: string | null;
  ftype: string;
  amount: number | string;
  postdate?: string | null;
  remark?: string | null;
  /** Whether the service takes a reversal of it; without it, a posting without a document number is taken to be reversible. */
  cancellable?: boolean;
}

export interface PostingsTableLabels {
  time: string;
  item: string;
  linkedNumber: string;
  linkedSku: string;
  amount: string;
  remark: string;
  undo: string;
  dash: string;
  settledOn: (date: string) => string;
}

export interface PostingsTableProps {
  postings: PostingRow[];
  labels: PostingsTableLabels;
  onReverse: (id: string) => void;
  reversing?: boolean;
  /** Colour classes of income and expense amounts; the pages differ in which is red. */
  tones: { in: string; out: string };
}

/** The postings of one journal day, with a reverse button on each manual posting. */
export function PostingsTable({ postings, labels, onReverse, reversing, tones }: PostingsTableProps) {
  const word = useStoredWord();
  return (
    <table className="w-full text-sm">
      <thead className="text-left text-xs text-default-500">
        <tr>
          <th className="py-1 pr-3 font-medium">{labels.time}</th>
          <th className="py-1 pr-3 font-medium">{labels.item}</th>
          <th className="py-1 pr-3 font-medium">{labels.linkedNumber}</th>
          <th className="py-1 pr-3 font-medium">{labels.linkedSku}</th>
          <th className="py-1 pr-3 text-right font-medium">{labels.amount}</th>
          <th className="py-1 font-medium">{labels.remark}</th>
        </tr>
      </thead>
      <tbody>
        {postings.map((p) => (
          <tr key={p.id} className="border-t border-divider align-top">
            <td className="py-1.5 pr-3 tabular-nums">{formatDateTime(p.createtime)}</td>
            <td className="py-1.5 pr-3">{word(p.name) || labels.dash}</td>
            <td className="py-1.5 pr-3">{p.number || labels.dash}</td>
            <td className="py-1.5 pr-3">{p.sku || labels.dash}</td>
            <td className="py-1.5 pr-3 text-right">
              <span className={p.ftype === 'in' ? tones.in : p.ftype === 'out' ? tones.out : undefined}>
                {p.ftype === 'in' ? '+' : p.ftype === 'out' ? '-' : ''}
                {formatAmount(p.amount)}
              </span>
              {p.postdate && <div className="text-xs text-default-500">{labels.settledOn(formatDate(p.postdate))}</div>}
              {(p.cancellable ?? !p.number) && (
                <button
                  type="button"
                  disabled={reversing}
                  onClick={() => onReverse(p.id)}
                  className="mt-0.5 block w-full text-right text-xs text-primary hover:underline disabled:opacity-50"
                >
                  {labels.undo}
                </button>
              )}
            </td>
            <td className="py-1.5">{p.remark || labels.dash}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
