import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

export interface AuxiliaryTypeItem {
  id: string | number;
  name: string;
  typeCode?: string | null;
}

const optionOf = (item: AuxiliaryTypeItem) => ({ label: item.name, description: item.typeCode || undefined });

export function AuxiliaryTypePicker({ label, placeholder, ...props }: PickerProps<AuxiliaryTypeItem>) {
  const { t } = useTranslation('selectors');
  return (
    <ListPicker<AuxiliaryTypeItem>
      path="finance/accounting/auxiliary-types/list"
      optionOf={optionOf}
      label={label ?? t('auxiliaryType.label')}
      placeholder={placeholder ?? t('auxiliaryType.placeholder')}
      {...props}
    />
  );
}
