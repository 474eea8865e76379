import { useEffect, useRef, useState, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { signIn } from '@/core/auth/signIn';
import { clearLoginHistory, recordLogin, recordedUsername, removeCompanyFromHistory } from './loginHistory';
import { askToSavePassword } from './savePasswordPrompt';
import { deleteSavedPassword, loadSavedPassword } from './savedPasswords';
import { useLoginHistory } from './useLoginHistory';

export interface LoginFields {
  company: string;
  username: string;
  password: string;
}

const EMPTY: LoginFields = { company: '', username: '', password: '' };

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}

/** Everything the sign-in form does; the page only lays it out. */
export function useLoginForm(passwordRef: RefObject<HTMLInputElement | null>) {
  const { t } = useTranslation('auth');
  const navigate = useNavigate();
  const [history, reloadHistory] = useLoginHistory();
  const [fields, setFields] = useState<LoginFields>(EMPTY);
  const [passwordSaved, setPasswordSaved] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  // Loading a saved password is asynchronous; only the latest attempt may fill the field, and only
  // while the company and user it was for are still in the fields and nothing has been typed since.
  const latest = useRef(fields);
  latest.current = fields;
  const loadAttempt = useRef(0);

  const fillSavedPassword = (company: string, username: string) => {
    const attempt = ++loadAttempt.current;
    void loadSavedPassword(company, username).then((password) => {
      const now = latest.current;
      if (password === null || attempt !== loadAttempt.current) return;
      if (now.company.trim() !== company || now.username.trim() !== username || now.password !== '') return;
      setFields({ ...now, password });
      setPasswordSaved(true);
    });
  };

  useEffect(() => {
    const first = history.records[0];
    if (!first?.username) return;
    setFields({ company: first.company, username: first.username, password: '' });
    latest.current = { company: first.company, username: first.username, password: '' };
    fillSavedPassword(first.company, first.username);
    // Only on first show: later history changes must not overwrite what the user is typing.
  }, []);

  const changeCompany = (company: string) => {
    const username = recordedUsername(history, company.trim()) ?? '';
    const next = { company, username, password: '' };
    setFields(next);
    latest.current = next;
    setPasswordSaved(false);
    loadAttempt.current++;
    if (username) fillSavedPassword(company.trim(), username);
  };

  const changeUsername = (username: string) => {
    setFields((now) => ({ ...now, username, password: '' }));
    setPasswordSaved(false);
    loadAttempt.current++;
  };

  const leaveUsername = () => {
    const { company, username, password } = latest.current;
    if (password === '' && company.trim() && username.trim()) fillSavedPassword(company.trim(), username.trim());
  };

  const changePassword = (password: string) => {
    setFields((now) => ({ ...now, password }));
    setPasswordSaved(false);
    loadAttempt.current++;
  };

  const forgetSavedPassword = () => {
    deleteSavedPassword(fields.company.trim(), fields.username.trim());
    setFields((now) => ({ ...now, password: '' }));
    setPasswordSaved(false);
    passwordRef.current?.focus();
  };

  const emptyFields = () => {
    setFields(EMPTY);
    latest.current = EMPTY;
    setPasswordSaved(false);
    loadAttempt.current++;
  };

  const removeCompany = (company: string) => {
    removeCompanyFromHistory(company);
    reloadHistory();
    if (company === fields.company.trim()) emptyFields();
  };

  const clearHistory = () => {
    clearLoginHistory();
    reloadHistory();
    emptyFields();
  };

  const submit = async () => {
    if (busy) return;
    const company = fields.company.trim();
    const username = fields.username.trim();
    const { password } = fields;
    if (!company || !username || !password.trim()) {
      setError(t('login.fillAll'));
      return;
    }
    setError('');
    setBusy(true);
    try {
      await signIn(company, username, password);
    } catch (failure) {
      setError(errorMessage(failure) || t('login.loginFailed', { defaultValue: '登录失败,请重试' }));
      setBusy(false);
      return;
    }
    recordLogin(company, username);
    void navigate('/', { replace: true });
    // Saved means "decrypts to the password that just worked": a ciphertext from an earlier session's
    // key, or an outdated password, is worth replacing, so the offer comes again.
    if ((await loadSavedPassword(company, username)) !== password) askToSavePassword({ company, username, password });
  };

  return {
    fields,
    companies: history.records.map((record) => record.company),
    passwordSaved,
    error,
    setError,
    busy,
    changeCompany,
    changeUsername,
    leaveUsername,
    changePassword,
    forgetSavedPassword,
    removeCompany,
    clearHistory,
    submit,
  };
}
