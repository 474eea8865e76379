import { ImagePlus, Languages, LogOut, UserCog } from 'lucide-react';
import { DropdownMenu } from 'radix-ui';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { errorMessage } from '@/components/feedback/errorMessage';
import { cn } from '@/components/ui/cn';
import { signOut } from '@/core/auth/signOut';
import { useLanguage } from '@/core/i18n/useLanguage';
import { AvatarDialog } from './AvatarDialog';
import { avatarSource } from './avatarPresets';
import { displayNameOf, initialOf } from './displayName';
import { useProfile } from './useProfile';

export interface UserMenuProps {
  onOpen: (path: string, title?: string) => void;
}

const item = 'flex h-8 cursor-pointer select-none items-center gap-2 rounded-md px-2 text-[13px] outline-none data-[highlighted]:bg-default-100';

/** The avatar at the foot of the rail and its menu: avatar, personal settings, language, sign-out. */
export function UserMenu({ onOpen }: UserMenuProps) {
  const { t } = useTranslation('nav');
  const { toggleLanguage } = useLanguage();
  const { profile, claims, saveAvatarPreset, uploadAvatar } = useProfile();
  const [avatarOpen, setAvatarOpen] = useState(false);
  const name = displayNameOf(profile, claims);
  const picture = avatarSource(profile?.avatarUrl);

  const handleSignOut = async () => {
    const failed = (reason?: unknown) => {
      const detail = reason === undefined ? '' : errorMessage(reason);
      showError(detail ? `${t('shell.signOutFailed')}: ${detail}` : t('shell.signOutFailed'));
    };
    try {
      if (!(await signOut())) failed();
    } catch (error) {
      failed(error);
    }
  };

  return (
    <>
      <DropdownMenu.Root>
        <DropdownMenu.Trigger
          aria-label={name}
          title={name}
          data-testid="user-avatar"
          className="flex size-9 items-center justify-center overflow-hidden rounded-full bg-primary text-sm font-semibold text-primary-foreground ring-2 ring-transparent transition hover:ring-primary-200"
        >
          {picture ? <img src={picture} alt="" className="size-full object-cover" /> : initialOf(name)}
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            side="right"
            align="end"
            sideOffset={10}
            aria-label={t('shell.userMenu')}
            className="z-50 min-w-52 rounded-xl border border-divider bg-content1 p-1.5 text-foreground shadow-xl"
          >
            <DropdownMenu.Label className="truncate px-2 pb-1.5 pt-1 text-xs text-default-500">{name}</DropdownMenu.Label>
            <DropdownMenu.Item className={item} onSelect={() => setAvatarOpen(true)}>
              <ImagePlus className="size-4" aria-hidden />
              {t('avatar.change', { defaultValue: '更换头像' })}
            </DropdownMenu.Item>
            <DropdownMenu.Item className={item} onSelect={() => onOpen('/personal-settings')}>
              <UserCog className="size-4" aria-hidden />
              {t('avatar.personalSettings', { defaultValue: '个人设置' })}
            </DropdownMenu.Item>
            <DropdownMenu.Item className={item} onSelect={() => void toggleLanguage()}>
              <Languages className="size-4" aria-hidden />
              {t('avatar.language', { defaultValue: '切换语言 (中 / EN)' })}
            </DropdownMenu.Item>
            <DropdownMenu.Separator className="my-1 h-px bg-divider" />
            <DropdownMenu.Item className={cn(item, 'text-danger data-[highlighted]:bg-danger-50')} onSelect={() => void handleSignOut()}>
              <LogOut className="size-4" aria-hidden />
              {t('logout', { defaultValue: '退出登录' })}
            </DropdownMenu.Item>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
      <AvatarDialog open={avatarOpen} onOpenChange={setAvatarOpen} onSavePreset={saveAvatarPreset} onUpload={uploadAvatar} />
    </>
  );
}
