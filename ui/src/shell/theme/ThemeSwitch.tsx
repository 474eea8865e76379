import { Monitor, Moon, Sun, type LucideIcon } from 'lucide-react';
import { RadioGroup } from 'radix-ui';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import type { ThemePreference } from './themePreference';
import { useTheme } from './useTheme';

const OPTIONS: { value: ThemePreference; icon: LucideIcon; labelKey: string; fallback: string }[] = [
  { value: 'light', icon: Sun, labelKey: 'theme.light', fallback: '浅色' },
  { value: 'dark', icon: Moon, labelKey: 'theme.dark', fallback: '深色' },
  { value: 'auto', icon: Monitor, labelKey: 'theme.auto', fallback: '跟随系统' },
];

export interface ThemeSwitchProps {
  className?: string;
}

/** Light, dark or follow the system; arrow keys move between the three like any radio group. */
export function ThemeSwitch({ className }: ThemeSwitchProps) {
  const { t } = useTranslation('common');
  const { theme, setTheme } = useTheme();
  return (
    <RadioGroup.Root
      aria-label={t('theme.label', { defaultValue: '主题' })}
      value={theme}
      onValueChange={(value) => setTheme(value as ThemePreference)}
      orientation="horizontal"
      className={cn('inline-flex items-center gap-0.5 rounded-md p-0.5', className)}
    >
      {OPTIONS.map(({ value, icon: Icon, labelKey, fallback }) => {
        const label = t(labelKey, { defaultValue: fallback });
        return (
          <RadioGroup.Item
            key={value}
            value={value}
            aria-label={label}
            title={label}
            className={cn(
              'inline-flex h-[22px] w-6 items-center justify-center rounded-[5px] transition-colors',
              'text-[#8E8EA0] hover:text-[#6B6B80] dark:text-[#7A7A8C] dark:hover:text-[#B8B8C8]',
              'data-[state=checked]:bg-product-action/[0.122] data-[state=checked]:text-product-action',
              'dark:data-[state=checked]:bg-product-action/20 dark:data-[state=checked]:text-white',
            )}
          >
            <Icon className="size-3.5" strokeWidth={2} aria-hidden />
          </RadioGroup.Item>
        );
      })}
    </RadioGroup.Root>
  );
}
