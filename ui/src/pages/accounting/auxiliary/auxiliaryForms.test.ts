import { describe, expect, it } from 'vitest';
import { itemBody, itemFormOf, itemProblem, newItemForm, pageOf, typeBody, typeProblem } from './auxiliaryForms';

describe('auxiliary forms', () => {
  it.each([
    { form: { typeId: null, typeName: '  ', typeCode: '' }, problem: 'auxiliaryTypes.toast.nameRequired' },
    { form: { typeId: null, typeName: '部门', typeCode: ' ' }, problem: 'auxiliaryTypes.toast.codeRequired' },
    { form: { typeId: 3, typeName: '部门', typeCode: 'DEPT' }, problem: null },
  ])('a type form $form has the problem $problem', ({ form, problem }) => expect(typeProblem(form)).toBe(problem));

  it.each([
    { change: { typeId: null }, problem: 'auxiliaryItems.toast.typeRequired' },
    { change: { itemCode: ' ' }, problem: 'auxiliaryItems.toast.codeRequired' },
    { change: { itemName: '' }, problem: 'auxiliaryItems.toast.nameRequired' },
    { change: {}, problem: null },
  ])('an item form changed by $change has the problem $problem', ({ change, problem }) =>
    expect(itemProblem({ ...newItemForm('5'), itemCode: 'D01', itemName: '财务部', ...change })).toBe(problem));

  it('sends trimmed texts and leaves an empty date out', () => {
    expect(typeBody({ typeId: null, typeName: ' 部门 ', typeCode: ' DEPT ' })).toEqual({ typeId: null, typeName: '部门', typeCode: 'DEPT' });
    const undated = itemBody({ ...newItemForm('5'), itemCode: ' D01 ', itemName: ' 财务部 ' });
    expect(undated).toEqual({ itemId: null, typeId: '5', itemCode: 'D01', itemName: '财务部', status: 1 });
    expect('createdTime' in undated).toBe(false);
    expect(itemBody({ ...newItemForm('5'), itemCode: 'D01', itemName: 'x', createdTime: '2031-02-14' }).createdTime).toBe('2031-02-14');
  });

  it('fills the dialog from a detail, a missing date becoming empty', () => {
    expect(itemFormOf({ itemId: 9, typeId: 5, itemCode: 'D01', itemName: '财务部', status: 0, createdTime: null })).toEqual({
      itemId: 9, typeId: '5', itemCode: 'D01', itemName: '财务部', status: 0, createdTime: '',
    });
    expect(itemFormOf({ itemId: 9, typeId: 5, itemCode: 'D01', itemName: 'x', status: 1, createdTime: '2031-02-14T00:00:00.000Z' }).createdTime).toBe('2031-02-14');
  });

  it.each([
    { page: 1, want: 10 },
    { page: 2, want: 10 },
    { page: 3, want: 5 },
    { page: 4, want: 0 },
  ])('25 types show $want rows on page $page', ({ page, want }) => {
    const rows = Array.from({ length: 25 }, (_, i) => i);
    expect(pageOf(rows, page, 10)).toHaveLength(want);
    if (want) expect(pageOf(rows, page, 10)[0]).toBe((page - 1) * 10);
  });
});
