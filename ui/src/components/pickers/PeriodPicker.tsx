import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

export interface PeriodItem {
  id: string | number;
  name: string;
  status?: string | null;
}

export function PeriodPicker({ label, placeholder, ...props }: PickerProps<PeriodItem>) {
  const { t } = useTranslation('selectors');
  const optionOf = useCallback(
    (item: PeriodItem) => ({
      label: item.name,
      description: !item.status ? undefined : item.status === 'closed' ? t('period.statusClosed') : t('period.statusOpen'),
    }),
    [t],
  );
  return (
    <ListPicker<PeriodItem>
      path="finance/accounting/periods/list"
      optionOf={optionOf}
      label={label ?? t('period.label')}
      placeholder={placeholder ?? t('period.placeholder')}
      {...props}
    />
  );
}
