import { useTranslation } from 'react-i18next';
import { BooksSettingsMenu } from './BooksSettingsMenu';

/** The organisation's voucher rules, read when the menu first opens and saved on each change. */
export function VoucherSettingsMenu() {
  const { t } = useTranslation('vouchers');
  return (
    <BooksSettingsMenu
      label={t('list.settings')}
      saved={t('list.settingsSaved')}
      failed={t('list.settingsFailed')}
      options={[
        { key: 'separatePreparerReviewer', label: t('list.separatePreparerReviewer') },
        { key: 'voucherNoFromRule', label: t('list.voucherNoFromRule'), hint: t('list.voucherNoFromRuleHint') },
      ]}
    />
  );
}
