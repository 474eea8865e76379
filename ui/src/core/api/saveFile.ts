const ADDRESS_LIFETIME_MS = 10_000;

/** Hands a file to the webview's download under its name; its temporary address is released 10 s later. */
export function saveFile(file: Blob, fileName: string): void {
  const href = URL.createObjectURL(file);
  try {
    const link = document.createElement('a');
    link.href = href;
    link.download = fileName;
    link.rel = 'noopener';
    document.body.appendChild(link);
    try {
      link.click();
    } finally {
      link.remove();
    }
  } finally {
    // The download may still be reading the object when click() returns.
    setTimeout(() => URL.revokeObjectURL(href), ADDRESS_LIFETIME_MS);
  }
}
