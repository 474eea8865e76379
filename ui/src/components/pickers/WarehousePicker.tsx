import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

/** The list this picker offers; a change to its entries invalidates `pickerKeys.path(orgId, WAREHOUSE_PICKER_PATH)`. */
export const WAREHOUSE_PICKER_PATH = 'supply/warehouse/getlist';

export interface WarehouseItem {
  id: string | number;
  name: string;
  code?: string | null;
}

export interface WarehousePickerProps extends PickerProps<WarehouseItem> {
  warehouseType?: string;
}

const optionOf = (item: WarehouseItem) => ({ label: item.name, description: item.code || undefined });

export function WarehousePicker({ warehouseType = 'self', label, placeholder, ...props }: WarehousePickerProps) {
  const { t } = useTranslation('selectors');
  return (
    <ListPicker<WarehouseItem>
      path={WAREHOUSE_PICKER_PATH}
      query={{ warehouseType }}
      optionOf={optionOf}
      label={label ?? t('warehouse.label')}
      placeholder={placeholder ?? t('warehouse.placeholder')}
      {...props}
    />
  );
}
