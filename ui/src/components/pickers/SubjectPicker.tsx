import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

export interface SubjectItem {
  id: string | number;
  name: string;
  subjectCode?: string | null;
  level?: number | null;
  status?: string | number | null;
}

/** Indents by level with ideographic spaces, so the chart of accounts reads as a tree in a flat list. */
export function subjectLabel(item: SubjectItem): string {
  const indent = '\u3000'.repeat(Math.max(0, (item.level ?? 1) - 1));
  return `${indent}${item.subjectCode ? `${item.subjectCode} ` : ''}${item.name}`;
}

const optionOf = (item: SubjectItem) => ({ label: subjectLabel(item), description: item.subjectCode || undefined });

export function SubjectPicker({ label, placeholder, ...props }: PickerProps<SubjectItem>) {
  const { t } = useTranslation('selectors');
  return (
    <ListPicker<SubjectItem>
      path="finance/accounting/subjects/list"
      optionOf={optionOf}
      label={label ?? t('subject.label')}
      placeholder={placeholder ?? t('subject.placeholder')}
      {...props}
    />
  );
}
