/**
 * Loads a path of this interface as the page address. A full load, not a router navigation: nothing
 * built for the previous user survives it.
 */
export function loadPageAddress(path: string): void {
  window.location.assign(path);
}
