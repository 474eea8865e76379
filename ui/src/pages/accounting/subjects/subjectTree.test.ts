import { describe, expect, it } from 'vitest';
import type { SubjectRecord } from './subjectsApi';
import {
  buildTree,
  childSubjectForm,
  moveBody,
  moveCheck,
  moveTargets,
  newSubjectForm,
  parentCodes,
  subjectBody,
  subjectProblem,
  visibleNodes,
} from './subjectTree';

const subject = (code: string, parentCode: string, level: number, type = 1): SubjectRecord => ({
  subjectId: `id-${code}`,
  subjectCode: code,
  subjectName: `name-${code}`,
  subjectLevel: level,
  parentCode,
  subjectType: type,
  direction: 1,
  isLeaf: 1,
  status: 1,
});

// 1001 > 100101 > 10010101; 1002 > 100201; 2202 of another type.
const chart = [
  subject('1002', '0', 1),
  subject('100101', '1001', 2),
  subject('1001', '0', 1),
  subject('10010101', '100101', 3),
  subject('100201', '1002', 2),
  subject('2202', '0', 1, 2),
];
const roots = buildTree(chart);
const find = (code: string) => chart.find((s) => s.subjectCode === code)!;
const order = (expanded: Iterable<string>) => visibleNodes(roots, new Set(expanded)).map((n) => `${n.depth}:${n.subject.subjectCode}`);

describe('the tree from the flat list', () => {
  it('orders by code at every level and shows children only under expanded parents', () => {
    expect(order(parentCodes(roots))).toEqual(['0:1001', '1:100101', '2:10010101', '0:1002', '1:100201', '0:2202']);
    expect(order(['1002'])).toEqual(['0:1001', '0:1002', '1:100201', '0:2202']);
    expect(order([])).toEqual(['0:1001', '0:1002', '0:2202']);
  });

  it.each([
    { why: 'its parent is filtered out', list: [subject('100101', '1001', 2)], roots: ['100101'] },
    { why: 'its parent code is empty', list: [subject('1001', '', 1)], roots: ['1001'] },
    { why: 'it names itself', list: [subject('1001', '1001', 1)], roots: ['1001'] },
  ])('a subject is a root when $why', ({ list, roots: want }) => {
    const tree = buildTree(list);
    expect(tree.map((n) => n.subject.subjectCode)).toEqual(want);
    expect(tree.every((n) => n.depth === 0)).toBe(true);
  });

  it('keeps the last of two subjects with one code', () => {
    expect(buildTree([subject('1001', '0', 1), { ...subject('1001', '0', 1), subjectName: 'later' }])[0].subject.subjectName).toBe('later');
  });
});

describe('moving by drag or menu', () => {
  it.each([
    { source: '100101', target: '1002', check: 'ok' },
    { source: '100101', target: '100101', check: 'none' },
    { source: '1001', target: '2202', check: 'typeMismatch' },
    { source: '1001', target: '10010101', check: 'descendant' },
    { source: '1001', target: '100101', check: 'descendant' },
    { source: '100101', target: '1001', check: 'sameParent' },
  ])('$source onto $target: $check', ({ source, target, check }) => {
    expect(moveCheck(roots, find(source), find(target))).toBe(check);
  });

  it('does nothing without a source', () => {
    expect(moveCheck(roots, null, find('1001'))).toBe('none');
  });

  it('offers only the subjects a move may go under', () => {
    expect(moveTargets(roots, chart, find('100101')).map((s) => s.subjectCode)).toEqual(['1002', '100201']);
  });

  it.each([
    { target: '1002', level: 2 },
    { target: '10010101', level: 4 },
  ])('sends the source under $target at level $level, its own fields unchanged', ({ target, level }) => {
    const source = find('100201');
    expect(moveBody(source, find(target))).toEqual({ ...source, parentCode: target, subjectLevel: level });
  });

  it('moves under a fifth-level subject at level 5', () => {
    expect(moveBody(find('100201'), subject('1001010101', '10010101', 5)).subjectLevel).toBe(5);
  });
});

describe('the subject dialog', () => {
  it.each([
    { level: 1, proposed: 2 },
    { level: 5, proposed: 5 },
    { level: null, proposed: 2 },
  ])('a child of a level-$level row is proposed at level $proposed', ({ level, proposed }) => {
    const form = childSubjectForm({ ...find('1001'), subjectLevel: level }, 3);
    expect(form).toMatchObject({ parentCode: '1001', subjectLevel: proposed, subjectType: 3, isLeaf: 1, status: 1 });
  });

  const ready = { ...newSubjectForm(1), subjectName: ' 零钱 ', direction: 1 };
  it.each([
    { change: { subjectName: '  ' }, warning: 'subjects.toast.nameRequired' },
    { change: { subjectLevel: null }, warning: 'subjects.toast.levelRequired' },
    { change: { subjectType: null }, warning: 'subjects.toast.typeRequired' },
    { change: { direction: null }, warning: 'subjects.toast.directionRequired' },
    { change: {}, warning: null },
  ])('$change warns $warning', ({ change, warning }) => {
    expect(subjectProblem({ ...ready, ...change })).toBe(warning);
  });

  it('leaves an empty code out of the body and sends a given one trimmed', () => {
    expect('subjectCode' in subjectBody({ ...ready, subjectCode: '  ' })).toBe(false);
    expect(subjectBody({ ...ready, subjectCode: ' 1009 ' })).toMatchObject({ subjectCode: '1009', subjectName: '零钱', parentCode: '0' });
  });
});
