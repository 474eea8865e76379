import { describe, expect, it } from 'vitest';
import { reportFormOf, reportSave, splitList } from './customReport';

describe('custom report lists', () => {
  it.each([
    { text: '店铺，站点,\n月份, ', pieces: ['店铺', '站点', '月份'] },
    { text: 'store\r\nmarketplace', pieces: ['store', 'marketplace'] },
    { text: ' , ，\n', pieces: [] },
    { text: '', pieces: [] },
  ])('splits $text into $pieces', ({ text, pieces }) => expect(splitList(text)).toEqual(pieces));

  it('edits absent lists as empty texts and saves them as empty lists', () => {
    const form = reportFormOf({ id: '7', name: '周报', dataSource: 'commerce' });
    expect(form).toMatchObject({ dimensions: '', metrics: '', description: '' });
    expect(reportSave({ ...form, name: ' 周报 ', metrics: '利润，回款' })).toEqual({
      fields: { id: '7', name: '周报', description: '', dimensions: [], metrics: ['利润', '回款'], dataSource: 'commerce' },
    });
    expect(reportSave({ ...form, name: '  ' })).toEqual({ missing: 'name' });
  });
});
