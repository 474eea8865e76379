import { useCallback, useEffect, useRef, useState } from 'react';
import { placeMenu, type MenuPlacement } from './menuPlacement';

export const OPEN_DELAY_MS = 60;
export const CLOSE_DELAY_MS = 220;

export interface OpenMenu {
  groupId: string;
  placement: MenuPlacement;
  /** Opened from the keyboard, so its first item takes the focus. */
  focusFirst: boolean;
}

/**
 * Hover timing of the rail's pop-over menus: a short delay before opening, so sweeping the pointer
 * across the rail opens only the menu it comes to rest on, and a longer one before closing, so the
 * pointer can travel from the button into the menu.
 */
export function useGroupMenu() {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const shown = useRef<OpenMenu | null>(null);
  shown.current = menu;
  const openTimer = useRef<number | undefined>(undefined);
  const closeTimer = useRef<number | undefined>(undefined);

  const cancelOpen = () => window.clearTimeout(openTimer.current);
  const cancelClose = useCallback(() => window.clearTimeout(closeTimer.current), []);

  const opener = useRef<HTMLElement | null>(null);

  const openNow = useCallback((groupId: string, button: HTMLElement, focusFirst = false) => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
    opener.current = button;
    setMenu({ groupId, placement: placeMenu(button.getBoundingClientRect(), window.innerHeight), focusFirst });
  }, []);

  const enterButton = useCallback(
    (groupId: string, button: HTMLElement) => {
      cancelClose();
      cancelOpen();
      if (shown.current?.groupId === groupId) openNow(groupId, button);
      else openTimer.current = window.setTimeout(() => openNow(groupId, button), OPEN_DELAY_MS);
    },
    [cancelClose, openNow],
  );

  /** With `returnFocus` the rail button that opened the menu gets the focus back, as after Escape. */
  const close = useCallback(
    (returnFocus = false) => {
      cancelOpen();
      cancelClose();
      setMenu(null);
      if (returnFocus) opener.current?.focus();
    },
    [cancelClose],
  );

  const leave = useCallback(() => {
    cancelOpen();
    cancelClose();
    closeTimer.current = window.setTimeout(() => setMenu(null), CLOSE_DELAY_MS);
  }, [cancelClose]);

  useEffect(() => {
    if (!menu) return;
    const handleKey = (event: KeyboardEvent) => event.key === 'Escape' && close(document.activeElement === opener.current);
    const handleResize = () => close();
    window.addEventListener('keydown', handleKey);
    window.addEventListener('resize', handleResize);
    return () => {
      window.removeEventListener('keydown', handleKey);
      window.removeEventListener('resize', handleResize);
    };
  }, [menu, close]);

  useEffect(() => () => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
  }, []);

  return { menu, enterButton, leaveButton: leave, enterMenu: cancelClose, leaveMenu: leave, openNow, close };
}
