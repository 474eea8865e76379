import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { settlementApi } from '../settlementApi';
import { settlementKeys, settlementMutations } from '../settlementKeys';
import { inputClass } from './centerParts';

/** The subject each part of a settlement is posted to, for every store; codes of enabled leaf subjects. */
export function SubjectMapDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  const client = useQueryClient();
  const shown = useQuery({ queryKey: settlementKeys.subjectMap(orgId), queryFn: ({ signal }) => settlementApi.subjectMap(signal), enabled: open });
  const [codes, setCodes] = useState<Record<string, string>>({});
  useEffect(() => {
    if (shown.data) setCodes(Object.fromEntries(shown.data.map((r) => [r.bucket, r.subjectCode])));
  }, [shown.data]);
  const save = useExclusiveMutation({ mutationKey: settlementMutations.subjectMap(orgId), mutationFn: settlementApi.saveSubjectMap });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('settlements.mapping.title')}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3">
          {(shown.data ?? []).map(({ bucket }) => (
            <label key={bucket} className="flex flex-col gap-1 text-xs text-default-500">
              {t(`settlements.mapping.buckets.${bucket}`)}
              <input className={inputClass} value={codes[bucket] ?? ''} onChange={(e) => setCodes((c) => ({ ...c, [bucket]: e.target.value.trim() }))} />
            </label>
          ))}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('settlements.mapping.cancel')}
          </Button>
          <Button
            disabled={save.pending || !shown.data}
            onClick={() =>
              save.run(codes, {
                onSuccess: async () => {
                  showSuccess(t('settlements.mapping.saved'));
                  await client.invalidateQueries({ queryKey: settlementKeys.subjectMap(orgId) });
                  onOpenChange(false);
                },
                onError: (error) => showError(error),
              })
            }
          >
            {t('settlements.mapping.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
