const URL_LIFETIME_MS = 10_000;

/** Hands a downloaded file to the webview under its name; the temporary address is released 10 s later. */
export function saveBlob(blob: Blob, fileName: string): void {
  const href = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), URL_LIFETIME_MS);
  }
}
