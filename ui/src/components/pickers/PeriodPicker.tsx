import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

/** The list this picker offers; a change to its entries invalidates `pickerKeys.path(orgId, PERIOD_PICKER_PATH)`. */
export const PERIOD_PICKER_PATH = 'finance/accounting/periods/list';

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
      path={PERIOD_PICKER_PATH}
      optionOf={optionOf}
      label={label ?? t('period.label')}
      placeholder={placeholder ?? t('period.placeholder')}
      {...props}
    />
  );
}
