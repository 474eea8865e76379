import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

/** The list this picker offers; a change to its entries invalidates `pickerKeys.path(orgId, AUXILIARY_ITEM_PICKER_PATH)`. */
export const AUXILIARY_ITEM_PICKER_PATH = 'finance/accounting/auxiliary-items/list';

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
      path={AUXILIARY_ITEM_PICKER_PATH}
      query={{ typeId }}
      optionOf={optionOf}
      label={label ?? t('auxiliaryItem.label')}
      placeholder={placeholder ?? t('auxiliaryItem.placeholder')}
      {...props}
    />
  );
}
