import { parseAmount } from '@/core/money/money';
import type { EditorLine } from './voucherLines';

/** Keys (namespace `vouchers`) of what is wrong with a line, in the order the line shows them. */
export type LineProblem = 'create.problem.subjectUnresolved' | 'create.problem.amountInvalid' | 'create.problem.amountTooPrecise' | 'create.problem.bothSides';

/**
 * What keeps a line from being saved as it is shown. Each is on the line as soon as it is typed, so
 * nothing the screen shows differs from what a save would send.
 */
export function lineProblems(line: EditorLine): LineProblem[] {
  const problems: LineProblem[] = [];
  if (line.subjectQuery !== null && line.subjectQuery.trim()) problems.push('create.problem.subjectUnresolved');
  const debit = parseAmount(line.debitAmount);
  const credit = parseAmount(line.creditAmount);
  if (debit.kind === 'invalid' || credit.kind === 'invalid') problems.push('create.problem.amountInvalid');
  if (debit.kind === 'tooPrecise' || credit.kind === 'tooPrecise') problems.push('create.problem.amountTooPrecise');
  const nonZero = (read: typeof debit) => read.kind === 'ok' && read.cents !== 0;
  if (nonZero(debit) && nonZero(credit)) problems.push('create.problem.bothSides');
  return problems;
}

/** The first line (from 1) that cannot be saved as shown, with its first problem; null when none. */
export function firstLineProblem(lines: readonly EditorLine[]): { n: number; problem: LineProblem } | null {
  for (let index = 0; index < lines.length; index += 1) {
    const [problem] = lineProblems(lines[index]);
    if (problem) return { n: index + 1, problem };
  }
  return null;
}
