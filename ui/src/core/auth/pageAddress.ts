/**
 * Loads a path of this interface as the page address. A full load, not a router navigation: nothing
 * built for the previous user survives it.
 */
export function loadPageAddress(path: string): void {
  window.location.assign(path);
}

/** Like `loadPageAddress`, but the loaded page takes the current history entry's place. */
export function replacePageAddress(path: string): void {
  window.location.replace(path);
}
