import { ImageUp, Loader2 } from 'lucide-react';
import { Tabs } from 'radix-ui';
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { AVATAR_SETS, avatarSource, presetUrl, type AvatarSet } from './avatarPresets';

export const MAX_AVATAR_BYTES = 2 * 1024 * 1024;

export interface AvatarDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSavePreset: (presetUrl: string) => Promise<void>;
  onUpload: (file: File) => Promise<void>;
}

type Source = 'gallery' | 'upload';

export function AvatarDialog({ open, onOpenChange, onSavePreset, onUpload }: AvatarDialogProps) {
  const { t } = useTranslation('common');
  const [source, setSource] = useState<Source>('gallery');
  const [preset, setPreset] = useState<string | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [filePreview, setFilePreview] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!file) return setFilePreview(null);
    const url = URL.createObjectURL(file);
    setFilePreview(url);
    return () => URL.revokeObjectURL(url);
  }, [file]);

  useEffect(() => {
    if (open) return;
    setPreset(null);
    setFile(null);
    setSource('gallery');
  }, [open]);

  const handleFile = (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = event.target.files?.[0];
    event.target.value = '';
    // Too large is simply not taken; the drop area already says the limit.
    if (chosen && chosen.size <= MAX_AVATAR_BYTES) setFile(chosen);
  };

  const canSave = source === 'gallery' ? preset !== null : file !== null;
  const handleSave = async () => {
    if (!canSave || saving) return;
    setSaving(true);
    try {
      if (source === 'gallery' && preset) await onSavePreset(preset);
      else if (file) await onUpload(file);
      onOpenChange(false);
    } catch {
      // The dialog stays open so the user can try again or choose another picture.
    } finally {
      setSaving(false);
    }
  };

  const preview = source === 'gallery' ? avatarSource(preset) : filePreview ?? undefined;
  const tab = 'rounded-md px-3 py-1.5 text-sm text-default-600 data-[state=active]:bg-content1 data-[state=active]:font-medium data-[state=active]:text-foreground data-[state=active]:shadow-sm';

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('avatarDialog.title')}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col items-center gap-1.5">
          <div className="size-20 overflow-hidden rounded-full border border-divider bg-default-100">
            {preview && <img src={preview} alt="" className="size-full object-cover" />}
          </div>
          <span className="text-xs text-default-500">{t('avatarDialog.preview')}</span>
        </div>
        <Tabs.Root value={source} onValueChange={(value) => setSource(value as Source)} className="flex flex-col gap-3">
          <Tabs.List className="inline-flex self-start rounded-lg bg-default-100 p-1">
            <Tabs.Trigger value="gallery" className={tab}>
              {t('avatarDialog.gallery')}
            </Tabs.Trigger>
            <Tabs.Trigger value="upload" className={tab}>
              {t('avatarDialog.upload')}
            </Tabs.Trigger>
          </Tabs.List>
          <Tabs.Content value="gallery" className="flex max-h-72 flex-col gap-3 overflow-auto pr-1">
            {(Object.keys(AVATAR_SETS) as AvatarSet[]).map((set) => (
              <section key={set} className="flex flex-col gap-2">
                <h3 className="text-xs font-medium text-default-600">{t(`avatarDialog.sets.${set}`)}</h3>
                <div className="grid grid-cols-6 gap-2" role="radiogroup" aria-label={t(`avatarDialog.sets.${set}`)}>
                  {AVATAR_SETS[set].map((seed) => {
                    const url = presetUrl(set, seed);
                    const chosen = url === preset;
                    return (
                      <button
                        key={seed}
                        type="button"
                        role="radio"
                        aria-checked={chosen}
                        aria-label={seed}
                        onClick={() => setPreset(url)}
                        className={cn('aspect-square overflow-hidden rounded-full border-2 transition', chosen ? 'border-primary ring-2 ring-primary-200' : 'border-transparent hover:border-default-300')}
                      >
                        <img src={avatarSource(url)} alt="" className="size-full" loading="lazy" />
                      </button>
                    );
                  })}
                </div>
              </section>
            ))}
          </Tabs.Content>
          <Tabs.Content value="upload">
            <button
              type="button"
              onClick={() => fileInput.current?.click()}
              className="flex h-36 w-full flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-default-300 text-sm text-default-500 hover:border-primary hover:text-primary"
            >
              <ImageUp className="size-6" aria-hidden />
              {file ? file.name : t('avatarDialog.dropArea')}
            </button>
            <input ref={fileInput} type="file" accept="image/png,image/jpeg" className="hidden" data-testid="avatar-file" onChange={handleFile} />
          </Tabs.Content>
        </Tabs.Root>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)} disabled={saving}>
            {t('avatarDialog.cancel')}
          </Button>
          <Button onClick={handleSave} disabled={!canSave || saving}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('avatarDialog.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
