import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

export interface AccountItem {
  id: string | number;
  name: string;
  accountNo?: string | null;
  bankName?: string | null;
}

const optionOf = (item: AccountItem) => ({
  label: item.name,
  description: [item.accountNo, item.bankName].filter(Boolean).join(' · ') || undefined,
});

/** A fund account, described by its number and bank. */
export function AccountPicker({ label, placeholder, ...props }: PickerProps<AccountItem>) {
  const { t } = useTranslation('selectors');
  return (
    <ListPicker<AccountItem>
      path="finance/erp/account/getAccountAll"
      optionOf={optionOf}
      label={label ?? t('account.label')}
      placeholder={placeholder ?? t('account.placeholder')}
      {...props}
    />
  );
}
