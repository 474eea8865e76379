import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

/** The list this picker offers; a change to its entries invalidates `pickerKeys.path(orgId, SUBJECT_PICKER_PATH)`. */
export const SUBJECT_PICKER_PATH = 'finance/accounting/subjects/list';

export interface SubjectItem {
  id: string | number;
  name: string;
  subjectCode?: string | null;
  level?: number | null;
  status?: string | number | null;
  isLeaf?: boolean | number | null;
}

/** Indents by level with ideographic spaces, so the chart of accounts reads as a tree in a flat list. */
export function subjectLabel(item: SubjectItem): string {
  const indent = '\u3000'.repeat(Math.max(0, (item.level ?? 1) - 1));
  return `${indent}${item.subjectCode ? `${item.subjectCode} ` : ''}${item.name}`;
}

const optionOf = (item: SubjectItem) => ({ label: subjectLabel(item), description: item.subjectCode || undefined });
const isLeafSubject = (item: SubjectItem) => item.isLeaf === true || item.isLeaf === 1;

export interface SubjectPickerProps extends PickerProps<SubjectItem> {
  /** Voucher lines post only to leaf subjects; filters may still pick a parent to cover its children. */
  leafOnly?: boolean;
}

export function SubjectPicker({ label, placeholder, leafOnly, ...props }: SubjectPickerProps) {
  const { t } = useTranslation('selectors');
  return (
    <ListPicker<SubjectItem>
      path={SUBJECT_PICKER_PATH}
      optionOf={optionOf}
      selectable={leafOnly ? isLeafSubject : undefined}
      label={label ?? t('subject.label')}
      placeholder={placeholder ?? t('subject.placeholder')}
      {...props}
    />
  );
}
