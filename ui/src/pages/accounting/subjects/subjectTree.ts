import type { SubjectBody, SubjectRecord } from './subjectsApi';

export interface SubjectNode {
  subject: SubjectRecord;
  children: SubjectNode[];
  depth: number;
}

const isTop = (parentCode: string | null | undefined) => !parentCode || parentCode === '0';
const byCode = (a: SubjectNode, b: SubjectNode) => a.subject.subjectCode.localeCompare(b.subject.subjectCode);

/**
 * The flat list as a tree: a subject whose parent code names another subject of the list hangs
 * under it, every other one is a root (also when its parent was filtered out). A later subject
 * with the same code replaces an earlier one.
 */
export function buildTree(subjects: SubjectRecord[]): SubjectNode[] {
  const nodes = new Map<string, SubjectNode>();
  for (const s of subjects) nodes.set(s.subjectCode, { subject: s, children: [], depth: 0 });
  const roots: SubjectNode[] = [];
  for (const node of nodes.values()) {
    const parentCode = node.subject.parentCode;
    const parent = !isTop(parentCode) && parentCode !== node.subject.subjectCode ? nodes.get(parentCode!) : undefined;
    (parent ? parent.children : roots).push(node);
  }
  const place = (list: SubjectNode[], depth: number, seen: Set<SubjectNode>) => {
    list.sort(byCode);
    for (const n of list) {
      // A loop in stored data would never end; its nodes are shown once.
      if (seen.has(n)) continue;
      seen.add(n);
      n.depth = depth;
      place(n.children, depth + 1, seen);
    }
  };
  place(roots, 0, new Set());
  return roots;
}

/** Pre-order, descending into a node only when its code is expanded. */
export function visibleNodes(roots: SubjectNode[], expanded: ReadonlySet<string>): SubjectNode[] {
  const out: SubjectNode[] = [];
  const walk = (list: SubjectNode[]) => {
    for (const n of list) {
      out.push(n);
      if (n.children.length > 0 && expanded.has(n.subject.subjectCode)) walk(n.children);
    }
  };
  walk(roots);
  return out;
}

/** The codes of every node with children: what "expand all" opens. */
export function parentCodes(roots: SubjectNode[]): Set<string> {
  const out = new Set<string>();
  const walk = (list: SubjectNode[]) => {
    for (const n of list)
      if (n.children.length > 0) {
        out.add(n.subject.subjectCode);
        walk(n.children);
      }
  };
  walk(roots);
  return out;
}

function findNode(roots: SubjectNode[], code: string): SubjectNode | undefined {
  for (const n of roots) {
    if (n.subject.subjectCode === code) return n;
    const below = findNode(n.children, code);
    if (below) return below;
  }
  return undefined;
}

/** Whether target lies anywhere in source's subtree (by code). */
export function isDescendant(roots: SubjectNode[], sourceCode: string, targetCode: string): boolean {
  const source = findNode(roots, sourceCode);
  return source ? findNode(source.children, targetCode) !== undefined : false;
}

export type MoveCheck = 'ok' | 'none' | 'typeMismatch' | 'descendant' | 'sameParent';

/** What a drop of source on target means, in the order the page decides it. */
export function moveCheck(roots: SubjectNode[], source: SubjectRecord | null, target: SubjectRecord): MoveCheck {
  if (!source || source.subjectCode === target.subjectCode) return 'none';
  if (source.subjectType !== target.subjectType) return 'typeMismatch';
  if (isDescendant(roots, source.subjectCode, target.subjectCode)) return 'descendant';
  if (source.parentCode === target.subjectCode) return 'sameParent';
  return 'ok';
}

/** Whether a row lights up as a drop target while source is dragged over it. */
export const acceptsDrop = (roots: SubjectNode[], source: SubjectRecord | null, target: SubjectRecord) => {
  const check = moveCheck(roots, source, target);
  return check === 'ok' || check === 'sameParent';
};

const levelBelow = (level: number | null | undefined) => Math.min((level ?? 1) + 1, 5);

/** The update a move sends: the source as it is, under the target, one level below it (at most 5). */
export function moveBody(source: SubjectRecord, target: SubjectRecord): SubjectBody {
  return {
    subjectId: source.subjectId,
    subjectCode: source.subjectCode,
    subjectName: source.subjectName,
    subjectLevel: levelBelow(target.subjectLevel),
    parentCode: target.subjectCode,
    subjectType: source.subjectType ?? 1,
    direction: source.direction ?? 1,
    isLeaf: source.isLeaf ?? 1,
    status: source.status ?? 1,
  };
}

/** The subjects a subject may move under: same type, not itself, not in its subtree, not its parent now. */
export function moveTargets(roots: SubjectNode[], all: SubjectRecord[], source: SubjectRecord): SubjectRecord[] {
  return all.filter((s) => moveCheck(roots, source, s) === 'ok');
}

export interface SubjectForm {
  subjectId: string | number | null;
  subjectCode: string;
  subjectName: string;
  subjectLevel: number | null;
  parentCode: string;
  subjectType: number | null;
  direction: number | null;
  isLeaf: number;
  status: number;
  auxiliaryType: string | null;
  /** The foreign currency a leaf is kept in ("" for yuan), and what the service holds now; null when unknown. */
  currency: string;
  keptCurrency: string | null;
}

export const newSubjectForm = (type: number): SubjectForm => ({
  subjectId: null,
  subjectCode: '',
  subjectName: '',
  subjectLevel: 1,
  parentCode: '0',
  subjectType: type,
  direction: null,
  isLeaf: 1,
  status: 1,
  auxiliaryType: null,
  currency: '',
  keptCurrency: '',
});

/** A new child of row: its code as parent, one level below it (at most 5), of the selected tab's type. */
export const childSubjectForm = (row: SubjectRecord, type: number): SubjectForm => ({
  ...newSubjectForm(type),
  parentCode: row.subjectCode,
  subjectLevel: levelBelow(row.subjectLevel),
});

export const subjectFormOf = (s: SubjectRecord): SubjectForm => ({
  subjectId: s.subjectId,
  subjectCode: s.subjectCode ?? '',
  subjectName: s.subjectName ?? '',
  subjectLevel: s.subjectLevel ?? null,
  parentCode: s.parentCode || '0',
  subjectType: s.subjectType ?? null,
  direction: s.direction ?? null,
  isLeaf: s.isLeaf ?? 1,
  status: s.status ?? 1,
  auxiliaryType: s.auxiliaryType === null || s.auxiliaryType === undefined || s.auxiliaryType === '' ? null : String(s.auxiliaryType),
  currency: '',
  keptCurrency: null,
});

/** The first failing check's warning key; null when the form may be sent. */
export function subjectProblem(form: SubjectForm): string | null {
  if (!form.subjectName.trim()) return 'subjects.toast.nameRequired';
  if (!form.subjectLevel) return 'subjects.toast.levelRequired';
  if (!form.subjectType) return 'subjects.toast.typeRequired';
  if (!form.direction) return 'subjects.toast.directionRequired';
  return null;
}

/** The body to send; an empty code is left out so that the service assigns it. */
export function subjectBody(form: SubjectForm): SubjectBody {
  const body: SubjectBody = {
    subjectId: form.subjectId,
    subjectName: form.subjectName.trim(),
    subjectLevel: form.subjectLevel ?? 1,
    parentCode: form.parentCode.trim() || '0',
    subjectType: form.subjectType ?? 1,
    direction: form.direction ?? 1,
    isLeaf: form.isLeaf,
    status: form.status,
    auxiliaryType: form.auxiliaryType,
  };
  const code = form.subjectCode.trim();
  if (code) body.subjectCode = code;
  return body;
}
