import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { DateField } from './DateField';
import { MonthField } from './MonthField';

function Held({ kind, initial, onChange, ...bounds }: { kind: 'day' | 'month'; initial: string; onChange: (value: string) => void; min?: string; max?: string }) {
  const [value, setValue] = useState(initial);
  const change = (next: string) => {
    onChange(next);
    setValue(next);
  };
  const Field = kind === 'day' ? DateField : MonthField;
  return <Field aria-label="日期" value={value} onChange={change} {...bounds} />;
}

const field = () => screen.getByRole('textbox', { name: '日期' });

describe('date field', () => {
  it('reads an American date in English, sends only complete dates, and shows the one form on leaving', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="day" initial="" onChange={onChange} />, { language: 'en-US' });
    expect(field()).toHaveAttribute('placeholder', 'YYYY-MM-DD');
    await userEvent.type(field(), '12/14/202');
    expect(onChange).not.toHaveBeenCalled();
    await userEvent.type(field(), '6');
    expect(onChange).toHaveBeenLastCalledWith('2026-12-14');
    await userEvent.tab();
    expect(field()).toHaveValue('2026-12-14');
  });

  it('marks a date that does not exist and falls back to the last real one when left', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="day" initial="2026-02-01" onChange={onChange} />);
    await userEvent.type(field(), '2026-02-30', { initialSelectionStart: 0, initialSelectionEnd: 10 });
    expect(field()).toHaveAttribute('aria-invalid', 'true');
    await userEvent.tab();
    expect(field()).toHaveValue('2026-02-01');
    expect(field()).not.toHaveAttribute('aria-invalid');
    // "2026-02-3" on the way was a real date, but an unfinished one: it went nowhere either.
    expect(onChange).not.toHaveBeenCalled();
  });

  it('sends a short form such as 2026-1-5 once the field is left', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="day" initial="" onChange={onChange} />);
    await userEvent.type(field(), '2026-1-5');
    expect(onChange).not.toHaveBeenCalled();
    await userEvent.tab();
    expect(onChange).toHaveBeenCalledExactlyOnceWith('2026-01-05');
    expect(field()).toHaveValue('2026-01-05');
  });

  it('steps by day with the arrows and never past max', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="day" initial="2026-12-31" max="2027-01-01" onChange={onChange} />);
    field().focus();
    await userEvent.keyboard('{ArrowUp}');
    expect(field()).toHaveValue('2027-01-01');
    await userEvent.keyboard('{ArrowUp}{ArrowDown}{ArrowDown}');
    expect(onChange.mock.calls.map(([value]) => value)).toEqual(['2027-01-01', '2026-12-31', '2026-12-30']);
  });

  it('keeps a read-only date as it is: no steps and no calendar', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<DateField aria-label="日期" readOnly value="2026-12-14" onChange={onChange} />);
    field().focus();
    await userEvent.keyboard('{ArrowUp}{Alt>}{ArrowDown}{/Alt}');
    expect(screen.queryByRole('grid')).toBeNull();
    expect(screen.getByRole('button', { name: '打开日历' })).toBeDisabled();
    expect(onChange).not.toHaveBeenCalled();
  });

  it('opens a calendar in the interface language from the keyboard and picks a day with the arrows', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="day" initial="2026-12-14" onChange={onChange} />);
    field().focus();
    await userEvent.keyboard('{Alt>}{ArrowDown}{/Alt}');
    const grid = await screen.findByRole('grid', { name: '2026年12月' });
    expect(within(grid).getAllByRole('columnheader')[0]).toHaveTextContent('周一');
    expect(document.activeElement).toHaveTextContent('14');
    await userEvent.keyboard('{ArrowDown}{ArrowRight}{Enter}');
    expect(onChange).toHaveBeenLastCalledWith('2026-12-22');
    expect(screen.queryByRole('grid')).toBeNull();
    expect(field()).toHaveFocus();
  });

  it('moves into the next month when the arrows leave this one, and offers no day past max', async () => {
    await renderWithI18n(<Held kind="day" initial="2026-11-30" max="2026-12-05" onChange={() => {}} />, { language: 'en-US' });
    field().focus();
    await userEvent.keyboard('{Alt>}{ArrowDown}{/Alt}');
    await screen.findByRole('grid', { name: 'November 2026' });
    await userEvent.keyboard('{ArrowRight}');
    const grid = screen.getByRole('grid', { name: 'December 2026' });
    expect(document.activeElement).toHaveAccessibleName('Tuesday, December 1, 2026');
    expect(within(grid).getByRole('button', { name: 'Sunday, December 6, 2026' })).toBeDisabled();
  });
});

describe('month field', () => {
  it('shows month names in English and sends YYYY-MM', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="month" initial="2026-03" onChange={onChange} />, { language: 'en-US' });
    expect(field()).toHaveValue('2026-03');
    await userEvent.click(screen.getByRole('button', { name: 'Open calendar' }));
    const grid = await screen.findByRole('grid', { name: '2026' });
    await userEvent.click(within(grid).getByRole('button', { name: 'Dec' }));
    expect(onChange).toHaveBeenLastCalledWith('2026-12');
    expect(field()).toHaveValue('2026-12');
  });

  it('takes a typed month in either written form', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<Held kind="month" initial="" onChange={onChange} />);
    expect(field()).toHaveAttribute('placeholder', '年-月');
    await userEvent.type(field(), '2026年1月');
    expect(onChange).toHaveBeenLastCalledWith('2026-01');
    await userEvent.tab();
    expect(field()).toHaveValue('2026-01');
  });
});
