import { BookmarkPlus, ChevronDown } from 'lucide-react';
import { DropdownMenu } from 'radix-ui';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';

/** The common summaries, in the order they are offered. */
export const SUMMARY_PRESETS = ['officeSupplies', 'utilities', 'payroll', 'salesRevenue', 'travelReimbursement', 'bankInterest', 'rent', 'tax'] as const;

export interface CommonSummaryMenuProps {
  /** Receives the summary's text in the current language. */
  onPick: (summary: string) => void;
}

export function CommonSummaryMenu({ onPick }: CommonSummaryMenuProps) {
  const { t } = useTranslation('vouchers');
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <Button variant="outline">
          <BookmarkPlus className="size-4" aria-hidden />
          {t('create.commonSummaries')}
          <ChevronDown className="size-4 text-default-400" aria-hidden />
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="start" sideOffset={4} className="z-50 min-w-48 rounded-lg border border-divider bg-content1 p-1 shadow-lg">
          {SUMMARY_PRESETS.map((preset) => {
            const text = t(`create.summaryPreset.${preset}`);
            return (
              <DropdownMenu.Item
                key={preset}
                onSelect={() => onPick(text)}
                className="cursor-pointer rounded-md px-2.5 py-1.5 text-sm text-foreground outline-none data-highlighted:bg-default-100"
              >
                {text}
              </DropdownMenu.Item>
            );
          })}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
