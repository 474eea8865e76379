import { useId, useState, type FormEvent } from 'react';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Label } from '@/components/ui/Label';
import { DateField } from '@/components/dateField/DateField';
import { PERIOD_PAGE_SIZE, type PeriodAnswer } from './periodApi';
import { periodLineColumns } from './periodLineColumns';
import { useProfitPeriod } from './useProfitPeriod';

const card = 'rounded-2xl border border-divider bg-content1 p-4';

function scopeLine(period: PeriodAnswer['period']): string {
  const span = period.range === '24h' ? '近 24 小时' : `${period.from} — ${period.to}`;
  const basis = period.dateBasis === 'site' ? '各站点当地时间' : period.timezone;
  return `${span} · ${basis} · 实际入账日期`;
}

function PeriodResult({ answer, page, onPage }: { answer: PeriodAnswer; page: number; onPage: (page: number) => void }) {
  const pages = Math.ceil(answer.total / PERIOD_PAGE_SIZE);
  return (
    <div className="flex flex-col gap-4">
      <div>
        <p className="text-sm font-medium text-foreground">{scopeLine(answer.period)}</p>
        {answer.message && <p className="mt-1 text-xs text-default-500">{answer.message}</p>}
      </div>
      <div className="grid grid-cols-[repeat(auto-fill,minmax(15rem,1fr))] gap-3">
        {(answer.summary ?? []).map((sum) => (
          <article key={sum.currency} className={card} aria-label={`结算净额 · ${sum.currency || '币种未知'}`}>
            <p className="text-xs text-default-500">结算净额 · {sum.currency || '币种未知'}</p>
            <p className="mt-1 text-2xl font-semibold tabular-nums text-foreground">{sum.net_amount}</p>
            <p className="mt-1 text-xs text-default-500">
              收入 {sum.credits} · 支出 {sum.debits} · {sum.line_count} 笔
            </p>
          </article>
        ))}
        <article className={card} aria-label="净利润">
          <p className="text-xs text-default-500">净利润</p>
          <p className="mt-1 text-2xl font-semibold text-foreground">—</p>
          <p className="mt-1 text-xs text-default-500">待成本归集完整后计算</p>
        </article>
      </div>
      {answer.unallocatedCount > 0 && (
        <p className="text-sm text-warning">另有 {answer.unallocatedCount} 笔缺少入账时间或站点时区，无法归入日期，未计入上述金额。</p>
      )}
      {answer.total === 0 ? (
        <p className={`${card} text-center text-sm text-default-500`}>所选日期暂无已入账明细。尚未同步或未结算不代表利润为零。</p>
      ) : (
        <div className="overflow-x-auto rounded-2xl border border-divider bg-content1">
          <table className="w-full border-collapse text-sm">
            <thead>
              <tr className="border-b border-divider text-left text-xs text-default-500">
                {periodLineColumns.map((c) => (
                  <th key={c.header} scope="col" className={`px-3 py-2 font-medium ${c.className ?? ''}`}>
                    {c.header}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {(answer.records ?? []).map((line) => (
                <tr key={line.id} className="border-b border-divider last:border-0 align-top">
                  {periodLineColumns.map((c) => (
                    <td key={c.header} className={`px-3 py-2 ${c.className ?? ''}`}>
                      {c.cell(line, answer.period)}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {answer.total > PERIOD_PAGE_SIZE && (
        <nav aria-label="分页" className="flex items-center justify-end gap-3 text-sm">
          <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => onPage(page - 1)}>
            上一页
          </Button>
          <span className="tabular-nums">
            {page} / {pages}
          </span>
          <Button variant="outline" size="sm" disabled={page * PERIOD_PAGE_SIZE >= answer.total} onClick={() => onPage(page + 1)}>
            下一页
          </Button>
        </nav>
      )}
    </div>
  );
}

export interface ProfitPeriodViewProps {
  scope: URLSearchParams;
}

/** The settlement lines actually posted in the chosen days, summed per transaction currency. */
export function ProfitPeriodView({ scope }: ProfitPeriodViewProps) {
  const ids = { from: useId(), to: useId() };
  const { applied, answer, error, busy, submitDates, goToPage } = useProfitPeriod(scope);
  const [from, setFrom] = useState(applied.from);
  const [to, setTo] = useState(applied.to);
  const invalid = !from || !to || from > to;

  const handleSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!invalid) submitDates(from, to);
  };

  return (
    <div className="flex flex-col gap-4">
      <header>
        <h1 className="text-xl font-semibold tracking-tight text-foreground">期间利润 · 结算明细</h1>
        <p className="mt-1 text-sm text-default-500">按日查询已入账收支，逐笔核对利润构成。</p>
      </header>
      <form onSubmit={handleSubmit} className="flex flex-wrap items-end gap-3">
        <div className="flex flex-col gap-1">
          <Label htmlFor={ids.from}>开始日期</Label>
          <DateField id={ids.from} required value={from} onChange={(value) => setFrom(value)} className="w-44" />
        </div>
        <div className="flex flex-col gap-1">
          <Label htmlFor={ids.to}>结束日期（含当天）</Label>
          <DateField
            id={ids.to}
            required
            aria-label="结束日期"
            min={from || undefined}
            value={to}
            onChange={(value) => setTo(value)}
            className="w-44"
          />
        </div>
        <Button type="submit" disabled={invalid} aria-busy={busy || undefined}>
          {busy && <Spinner />}
          查询
        </Button>
      </form>
      {busy && (
        <div role="status" className={`${card} flex min-h-32 items-center justify-center gap-2 text-sm text-default-500`}>
          <Spinner className="size-5" />
          正在查询所选日期
        </div>
      )}
      {error && (
        <p role="alert" className="text-sm text-danger">
          {error}
        </p>
      )}
      {answer && <PeriodResult answer={answer} page={applied.page} onPage={goToPage} />}
    </div>
  );
}
