import type { CodeRecord } from './codeRecords';
import { flagIsTrue } from './codeRecords';

export interface GenerationRule {
  id: string;
  ruleCode?: string;
  ruleName?: string;
  businessType?: string;
}

export interface GenerationForm {
  businessType: string;
  businessName: string;
  parentCode: string;
  values: Record<string, string>;
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** How a rule is named to the service: its code, else its id. */
export const ruleKeyOf = (rule: GenerationRule): string => text(rule.ruleCode) || rule.id;

/** Each parameter with a key at its default value. */
export const defaultValues = (params: CodeRecord[]): Record<string, string> =>
  Object.fromEntries(params.filter((p) => text(p.paramKey)).map((p) => [text(p.paramKey), text(p.paramValue)]));

export type GenerationProblem = { key: 'ruleRequired' | 'businessTypeRequired' | 'businessNameRequired' } | { key: 'paramRequired'; name: string };

/** The first thing that stops a generation, in the order the user reads the form. */
export function generationProblem(rule: GenerationRule | undefined, form: GenerationForm, params: CodeRecord[]): GenerationProblem | undefined {
  if (!rule) return { key: 'ruleRequired' };
  if (!form.businessType.trim()) return { key: 'businessTypeRequired' };
  if (!form.businessName.trim()) return { key: 'businessNameRequired' };
  for (const p of params) {
    const name = text(p.paramKey);
    if (name && flagIsTrue(p.required) && !(form.values[name] ?? '').trim()) return { key: 'paramRequired', name };
  }
  return undefined;
}

export function generationBody(rule: GenerationRule, form: GenerationForm) {
  return {
    ruleCode: ruleKeyOf(rule),
    ruleId: rule.id,
    businessType: form.businessType.trim(),
    businessName: form.businessName.trim(),
    parentCode: form.parentCode.trim() || null,
    params: form.values,
    customParams: JSON.stringify(form.values),
  };
}

/** The code an answer carries: `generatedCode`, else `code`. */
export function codeOfAnswer(answer: unknown): { code?: string; message?: string } {
  if (typeof answer !== 'object' || answer === null) return {};
  const a = answer as Record<string, unknown>;
  const code = text(a.generatedCode) || text(a.code);
  return code ? { code } : { message: text(a.message) || undefined };
}
