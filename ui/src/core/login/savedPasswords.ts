import { base64ToBytes, bytesToBase64 } from './base64';
import { deviceKey, existingDeviceKey } from './deviceKey';
import { passwordKey, readLoginHistory, writeLoginHistory } from './loginHistory';

const IV_BYTES = 12;

/** Encrypts and keeps a password for this company and user; any failure just leaves it unsaved. */
export async function savePassword(company: string, username: string, password: string): Promise<void> {
  if (!company.trim() || !username.trim() || !password) return;
  try {
    const key = await deviceKey();
    const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
    const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(password)));
    const stored = new Uint8Array(IV_BYTES + sealed.length);
    stored.set(iv);
    stored.set(sealed, IV_BYTES);
    // Read the history only now: a sign-in elsewhere may have changed it while encrypting.
    const history = readLoginHistory();
    writeLoginHistory({ ...history, savedPasswords: { ...history.savedPasswords, [passwordKey(company, username)]: bytesToBase64(stored) } });
  } catch {
    // not saved; the page simply won't offer it
  }
}

/**
 * The saved password, or null. Null also for a ciphertext that no longer decrypts (saved under the
 * key of an earlier session): it counts as not saved, so the page offers to save the password again.
 * Never makes a key: without this session's key nothing can be read anyway.
 */
export async function loadSavedPassword(company: string, username: string): Promise<string | null> {
  const stored = readLoginHistory().savedPasswords[passwordKey(company, username)];
  if (!stored) return null;
  const key = await existingDeviceKey();
  if (!key) return null;
  try {
    const bytes = base64ToBytes(stored);
    if (bytes.length <= IV_BYTES) return null;
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes.slice(0, IV_BYTES) }, key, bytes.slice(IV_BYTES));
    return new TextDecoder().decode(plain);
  } catch {
    return null;
  }
}

export function deleteSavedPassword(company: string, username: string): void {
  const history = readLoginHistory();
  const key = passwordKey(company, username);
  if (!(key in history.savedPasswords)) return;
  const savedPasswords = { ...history.savedPasswords };
  delete savedPasswords[key];
  writeLoginHistory({ ...history, savedPasswords });
}
