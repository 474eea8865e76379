import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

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
      path="supply/warehouse/getlist"
      query={{ warehouseType }}
      optionOf={optionOf}
      label={label ?? t('warehouse.label')}
      placeholder={placeholder ?? t('warehouse.placeholder')}
      {...props}
    />
  );
}
