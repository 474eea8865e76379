import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { MasterDetailForm, type LineColumn } from './MasterDetailForm';

interface Line {
  id: string;
  summary: string;
}
const columns: LineColumn<Line>[] = [{ key: 'summary', label: '摘要', render: (line) => line.summary }];
const lines: Line[] = [
  { id: 'a', summary: '收货款' },
  { id: 'b', summary: '付运费' },
];

describe('master-detail form', () => {
  it('adds lines from the page’s factory, deletes the chosen one and saves', async () => {
    const onLinesChange = vi.fn();
    const onSave = vi.fn();
    await renderWithI18n(
      <MasterDetailForm title="记账凭证" fields={null} lines={lines} lineColumns={columns} lineKey={(l) => l.id} onLinesChange={onLinesChange} newLine={() => ({ id: 'c', summary: '' })} onSave={onSave} />,
    );
    const table = screen.getByRole('table', { name: '记账凭证-明细' });
    await userEvent.click(screen.getByRole('button', { name: '新增行' }));
    expect(onLinesChange).toHaveBeenLastCalledWith([...lines, { id: 'c', summary: '' }]);
    await userEvent.click(within(table).getAllByRole('button', { name: '删除行' })[0]);
    expect(onLinesChange).toHaveBeenLastCalledWith([lines[1]]);
    await userEvent.click(screen.getByRole('button', { name: '保存' }));
    expect(onSave).toHaveBeenCalledOnce();
  });

  it('read-only shows neither add, delete, the operations column nor save', async () => {
    await renderWithI18n(
      <MasterDetailForm title="记账凭证" fields={null} lines={lines} lineColumns={columns} lineKey={(l) => l.id} newLine={() => lines[0]} onSave={() => {}} readOnly />,
    );
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.queryByRole('columnheader', { name: '操作' })).toBeNull();
  });

  it('shows the empty text without lines', async () => {
    await renderWithI18n(<MasterDetailForm title="T" fields={null} lines={[]} lineColumns={columns} lineKey={(l) => l.id} />);
    expect(screen.getByText('暂无明细行,点击「新增行」开始')).toBeInTheDocument();
  });
});
