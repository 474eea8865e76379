import { useCallback, useEffect, useRef, useState } from 'react';
import { placeMenu, type MenuPlacement } from './menuPlacement';

export const OPEN_DELAY_MS = 60;
export const CLOSE_DELAY_MS = 220;

export interface OpenMenu {
  groupId: string;
  placement: MenuPlacement;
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

  const openNow = useCallback((groupId: string, button: HTMLElement) => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
    setMenu({ groupId, placement: placeMenu(button.getBoundingClientRect(), window.innerHeight) });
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

  const close = useCallback(() => {
    cancelOpen();
    cancelClose();
    setMenu(null);
  }, [cancelClose]);

  const leave = useCallback(() => {
    cancelOpen();
    cancelClose();
    closeTimer.current = window.setTimeout(() => setMenu(null), CLOSE_DELAY_MS);
  }, [cancelClose]);

  useEffect(() => {
    if (!menu) return;
    const handleKey = (event: KeyboardEvent) => event.key === 'Escape' && close();
    window.addEventListener('keydown', handleKey);
    window.addEventListener('resize', close);
    return () => {
      window.removeEventListener('keydown', handleKey);
      window.removeEventListener('resize', close);
    };
  }, [menu, close]);

  useEffect(() => () => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
  }, []);

  return { menu, enterButton, leaveButton: leave, enterMenu: cancelClose, leaveMenu: leave, openNow, close };
}
