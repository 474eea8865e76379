export const RAIL_WIDTH = 72;
export const MENU_GAP = 6;
export const MENU_WIDTH = 208;

export interface MenuPlacement {
  left: number;
  top?: number;
  bottom?: number;
  maxHeight: number;
}

/** Buttons in the lower half of the window grow their menu upwards, so it never runs off the bottom. */
export function placeMenu(button: { top: number; bottom: number }, windowHeight: number): MenuPlacement {
  const base = { left: RAIL_WIDTH + MENU_GAP, maxHeight: Math.round(windowHeight * 0.7) };
  return button.top > windowHeight / 2
    ? { ...base, bottom: Math.max(8, windowHeight - button.bottom) }
    : { ...base, top: Math.max(8, button.top) };
}
