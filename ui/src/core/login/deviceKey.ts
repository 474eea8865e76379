import { readItem, writeItem } from '@/core/auth/browserStorage';
import { base64ToBytes, bytesToBase64 } from './base64';

export const DEVICE_KEY_STORAGE_KEY = 'tovrel_enc_key';

const AES_GCM = { name: 'AES-GCM', length: 256 } as const;

async function importDeviceKey(encoded: string): Promise<CryptoKey> {
  const raw = base64ToBytes(encoded);
  if (raw.length !== 32) throw new Error('not a 256-bit key');
  return crypto.subtle.importKey('raw', raw, AES_GCM, false, ['encrypt', 'decrypt']);
}

/** The key of this session, or null when none is stored or the stored one is unusable. */
export async function existingDeviceKey(): Promise<CryptoKey | null> {
  const encoded = readItem('session', DEVICE_KEY_STORAGE_KEY);
  if (!encoded) return null;
  try {
    return await importDeviceKey(encoded);
  } catch {
    return null;
  }
}

/**
 * The key of this session, made and stored on first use. It lives in session storage on purpose:
 * passwords saved under it become unreadable once the session ends, so the ciphertext left in local
 * storage is worthless to anyone who copies it later.
 */
export async function deviceKey(): Promise<CryptoKey> {
  const existing = await existingDeviceKey();
  if (existing) return existing;
  const generated = await crypto.subtle.generateKey(AES_GCM, true, ['encrypt', 'decrypt']);
  const raw = new Uint8Array(await crypto.subtle.exportKey('raw', generated));
  writeItem('session', DEVICE_KEY_STORAGE_KEY, bytesToBase64(raw));
  return importDeviceKey(bytesToBase64(raw));
}
