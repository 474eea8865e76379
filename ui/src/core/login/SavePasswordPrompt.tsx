import { useEffect } from 'react';
import { KeyRound } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { onTokensChanged } from '@/core/auth/tokenStore';
import { answerSavePassword, usePendingSavePassword } from './savePasswordPrompt';

/** Mounted once beside the app, so the question outlives the sign-in page that raised it. */
export function SavePasswordPrompt() {
  const { t } = useTranslation('auth');
  const request = usePendingSavePassword();
  // A sign-out (here or from another program) ends the question: the password would be kept for
  // an account that is no longer the one signed in on this page.
  useEffect(() => onTokensChanged((tokens) => {
    if (!tokens) void answerSavePassword(false);
  }), []);
  return (
    <Dialog open={request !== null} onOpenChange={(open) => !open && void answerSavePassword(false)}>
      <DialogContent className="max-w-sm" data-testid="save-password-prompt">
        <DialogHeader className="flex-row items-start gap-3">
          <span className="flex size-9 shrink-0 items-center justify-center rounded-full bg-primary-100 text-primary-600">
            <KeyRound className="size-4.5" aria-hidden />
          </span>
          <div className="grid gap-1.5">
            <DialogTitle>{t('login.savePasswordPrompt', { defaultValue: '是否保存密码到本设备？' })}</DialogTitle>
            <DialogDescription>
              {t('login.savePasswordDescription', { defaultValue: '密码会加密保存在本设备上，仅在本次会话内可用。' })}
            </DialogDescription>
          </div>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={() => void answerSavePassword(false)}>
            {t('login.savePasswordNo', { defaultValue: '暂不保存' })}
          </Button>
          <Button autoFocus onClick={() => void answerSavePassword(true)}>
            {t('login.savePasswordYes', { defaultValue: '保存' })}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
