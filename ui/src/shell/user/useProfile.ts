import { useCallback, useEffect, useState } from 'react';
import { getAccessToken, getUserClaims, onTokensChanged } from '@/core/auth/tokenStore';
import { platformRequest } from '@/shell/platform/platformRequest';
import type { Profile } from './displayName';

export interface ProfileState {
  profile: Profile | null;
  claims: Record<string, unknown> | null;
  saveAvatarPreset: (presetUrl: string) => Promise<void>;
  uploadAvatar: (file: Blob) => Promise<void>;
}

/**
 * The signed-in user's profile, read again on every token change. A failed read keeps the
 * claims-based name and the initial-letter avatar; it is never shown as an error.
 */
export function useProfile(): ProfileState {
  const [claims, setClaims] = useState(getUserClaims);
  const [profile, setProfile] = useState<Profile | null>(null);

  useEffect(() => {
    let generation = 0;
    const reload = () => {
      const mine = ++generation;
      setClaims(getUserClaims());
      // Signed out: nobody's profile to read, and the service would only refuse the request.
      if (!getAccessToken()) {
        setProfile(null);
        return;
      }
      platformRequest<Profile>('/users/me').then(
        (answer) => mine === generation && setProfile(answer ?? null),
        () => undefined,
      );
    };
    reload();
    const unsubscribe = onTokensChanged(reload);
    return () => {
      generation = -1;
      unsubscribe();
    };
  }, []);

  const applyAvatar = (answer: { avatarUrl?: string } | undefined) =>
    setProfile((current) => ({ ...current, avatarUrl: answer?.avatarUrl ?? current?.avatarUrl ?? null }));

  const saveAvatarPreset = useCallback(async (presetUrl: string) => {
    applyAvatar(await platformRequest<{ avatarUrl?: string }>('/users/me/avatar/preset', { method: 'POST', body: { presetUrl } }));
  }, []);

  const uploadAvatar = useCallback(async (file: Blob) => {
    const form = new FormData();
    form.append('file', file, 'avatar.png');
    applyAvatar(await platformRequest<{ avatarUrl?: string }>('/users/me/avatar', { method: 'POST', body: form }));
  }, []);

  return { profile, claims, saveAvatarPreset, uploadAvatar };
}
