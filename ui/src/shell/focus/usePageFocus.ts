import { useEffect } from 'react';
import { focusIsLost, focusShownPage } from './focusShownPage';

const HEADING_WAIT_FRAMES = 60;

/**
 * Keeps the keyboard's place: when the shown page changes, or the focused element goes away (a dialog
 * closed, a list replaced by the record opened from it), the focus moves to the shown page's heading
 * instead of staying on the document body.
 */
export function usePageFocus(shownPath: string | undefined) {
  useEffect(() => {
    let frame = 0;
    let tries = 0;
    // A lazily loaded page draws its heading a little later: keep looking for it for about a second.
    const settle = () => {
      if (!focusIsLost() && document.activeElement?.getAttribute('role') !== 'tabpanel') return;
      if (focusShownPage() || ++tries >= HEADING_WAIT_FRAMES) return;
      frame = requestAnimationFrame(settle);
    };
    frame = requestAnimationFrame(() => {
      if (focusIsLost()) settle();
    });
    return () => cancelAnimationFrame(frame);
  }, [shownPath]);

  useEffect(() => {
    let frame = 0;
    let keyboard = false;
    const handleKey = () => (keyboard = true);
    const handlePointer = () => (keyboard = false);
    const handleFocusOut = (event: FocusEvent) => {
      if (event.relatedTarget) return;
      const left = event.target as Element;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        // A click on the page's background also leaves the body focused; only a lost place is restored.
        if (focusIsLost() && (keyboard || !left.isConnected)) focusShownPage();
      });
    };
    document.addEventListener('keydown', handleKey, true);
    document.addEventListener('pointerdown', handlePointer, true);
    document.addEventListener('focusout', handleFocusOut);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('keydown', handleKey, true);
      document.removeEventListener('pointerdown', handlePointer, true);
      document.removeEventListener('focusout', handleFocusOut);
    };
  }, []);
}
