/** A subject as the subject list sends it. */
export interface SubjectEntry {
  id: string | number;
  name: string;
  subjectCode?: string | null;
  parentCode?: string | null;
  isLeaf?: boolean | number | null;
  status?: string | number | null;
  /** The auxiliary type a line on this subject names an item of. */
  auxiliaryType?: string | number | null;
}

/** A subject a voucher line may take: a leaf, named by its whole path so 112201 never reads as 1121's. */
export interface SubjectOption {
  id: string;
  code: string;
  /** "应收账款—亚马逊平台应收". */
  path: string;
  /** "1122 应收账款—亚马逊平台应收": what the cell shows once the subject is chosen. */
  label: string;
  /** Every name on the path and the initials of each, lower case, for searching. */
  keys: string[];
  /** Set when each line on the subject names an item of this auxiliary type. */
  auxiliaryType?: string;
}

/** The pinyin initials of a text ("应收账款" → "yszk"); absent until the dictionary has loaded. */
export type InitialsOf = (text: string) => string;

const isLeaf = (entry: SubjectEntry) => entry.isLeaf === true || entry.isLeaf === 1;
const isDisabled = (entry: SubjectEntry) => entry.status === 0 || entry.status === '0';

export const PATH_SEPARATOR = '—';

/**
 * Every subject's whole path by its id ("应交税费/应交增值税/进项税额"), disabled and parent subjects
 * too: a printed voucher may carry a subject switched off since.
 */
export function subjectPaths(entries: readonly SubjectEntry[], separator = '/'): Map<string, string> {
  const byCode = new Map<string, SubjectEntry>();
  for (const entry of entries) if (entry.subjectCode) byCode.set(entry.subjectCode, entry);
  const paths = new Map<string, string>();
  for (const entry of entries) {
    const names: string[] = [];
    const seen = new Set<string>();
    for (let at: SubjectEntry | undefined = entry; at && !seen.has(at.subjectCode ?? ''); at = at.parentCode ? byCode.get(at.parentCode) : undefined) {
      seen.add(at.subjectCode ?? '');
      names.unshift(at.name);
    }
    paths.set(String(entry.id), names.join(separator));
  }
  return paths;
}

export function subjectOptions(entries: readonly SubjectEntry[], initialsOf?: InitialsOf): SubjectOption[] {
  const byCode = new Map<string, SubjectEntry>();
  for (const entry of entries) if (entry.subjectCode) byCode.set(entry.subjectCode, entry);
  const options: SubjectOption[] = [];
  for (const entry of entries) {
    if (!isLeaf(entry) || isDisabled(entry)) continue;
    const names: string[] = [];
    const seen = new Set<string>();
    // Up by parent codes; a loop made by hand in the chart must not hang the page.
    for (let at: SubjectEntry | undefined = entry; at && !seen.has(at.subjectCode ?? ''); at = at.parentCode ? byCode.get(at.parentCode) : undefined) {
      seen.add(at.subjectCode ?? '');
      names.unshift(at.name);
    }
    const code = entry.subjectCode ?? '';
    const path = names.join(PATH_SEPARATOR);
    const keys = names.map((name) => name.toLowerCase());
    if (initialsOf) {
      const initials = names.map((name) => initialsOf(name).toLowerCase());
      keys.push(...initials, initials.join(''));
    }
    const auxiliaryType = entry.auxiliaryType === null || entry.auxiliaryType === undefined || entry.auxiliaryType === '' ? undefined : String(entry.auxiliaryType);
    options.push({ id: String(entry.id), code, path, label: code ? `${code} ${path}` : path, keys, ...(auxiliaryType ? { auxiliaryType } : {}) });
  }
  return options.sort((a, b) => a.code.localeCompare(b.code));
}

/** Code prefixes first, then any name or initials on the path that hold the text. */
export function matchSubjects(options: readonly SubjectOption[], query: string): SubjectOption[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [...options];
  const byCode = options.filter((option) => option.code.startsWith(needle));
  const byName = options.filter(
    (option) => !option.code.startsWith(needle) && (option.label.toLowerCase().includes(needle) || option.keys.some((key) => key.includes(needle))),
  );
  return [...byCode, ...byName];
}

/**
 * The subject a typed text names: an exact code, label or path, else the one subject the text
 * matches. Null when it names none or several: the line then shows the text as an error, never an
 * earlier subject.
 */
export function resolveSubject(options: readonly SubjectOption[], text: string): SubjectOption | null {
  const wanted = text.trim();
  if (!wanted) return null;
  const exact = options.find((option) => option.code === wanted || option.label === wanted || option.path === wanted);
  if (exact) return exact;
  const matches = matchSubjects(options, wanted);
  return matches.length === 1 ? matches[0] : null;
}

let loadingInitials: Promise<InitialsOf> | null = null;

/** The pinyin dictionary is large, so it loads with the first subject search rather than with the page. */
export function loadInitials(): Promise<InitialsOf> {
  loadingInitials ??= import('pinyin-pro').then(
    ({ pinyin }) =>
      (text: string) =>
        pinyin(text, { pattern: 'first', toneType: 'none', type: 'array', nonZh: 'removed' }).join(''),
  );
  return loadingInitials;
}
