import { useTranslation } from 'react-i18next';
import { ListPicker, type PickerProps } from './ListPicker';

/** The list this picker offers; a change to its entries invalidates `pickerKeys.path(orgId, ACCOUNT_PICKER_PATH)`. */
export const ACCOUNT_PICKER_PATH = 'finance/erp/account/getAccountAll';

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
      path={ACCOUNT_PICKER_PATH}
      optionOf={optionOf}
      label={label ?? t('account.label')}
      placeholder={placeholder ?? t('account.placeholder')}
      {...props}
    />
  );
}
