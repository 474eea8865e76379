import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

export interface AuxiliaryItemItem {
  id: string | number;
  name: string;
  itemCode?: string | null;
}

export interface AuxiliaryItemPickerProps extends PickerProps<AuxiliaryItemItem> {
  /** Narrows the list to one auxiliary type; another type loads its own list. */
  typeId?: string | number | null;
}

const optionOf = (item: AuxiliaryItemItem) => ({ label: item.name, description: item.itemCode || undefined });

export function AuxiliaryItemPicker({ typeId, label, placeholder, ...props }: AuxiliaryItemPickerProps) {
  const { t } = useTranslation('selectors');
  return (
    <ListPicker<AuxiliaryItemItem>
      path="finance/accounting/auxiliary-items/list"
      query={{ typeId }}
      optionOf={optionOf}
      label={label ?? t('auxiliaryItem.label')}
      placeholder={placeholder ?? t('auxiliaryItem.placeholder')}
      {...props}
    />
  );
}
