import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

/** The list this picker offers; a change to its entries invalidates `pickerKeys.path(orgId, AUXILIARY_TYPE_PICKER_PATH)`. */
export const AUXILIARY_TYPE_PICKER_PATH = 'finance/accounting/auxiliary-types/list';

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
      path={AUXILIARY_TYPE_PICKER_PATH}
      optionOf={optionOf}
      label={label ?? t('auxiliaryType.label')}
      placeholder={placeholder ?? t('auxiliaryType.placeholder')}
      {...props}
    />
  );
}
