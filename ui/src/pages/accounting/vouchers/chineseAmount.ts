const DIGITS = ['零', '壹', '贰', '叁', '肆', '伍', '陆', '柒', '捌', '玖'];
const PLACES = ['', '拾', '佰', '仟'];
// Units of each group of four digits from the right: ones, 万, 亿, 万亿.
const GROUPS = ['', '万', '亿', '万'];

/** The whole-yuan part in capitals, with one 零 for each run of zeros between written digits. */
function yuanText(yuan: string): string {
  let out = '';
  let pendingZero = false;
  const groupHasDigit = (group: number) => yuan.slice(Math.max(0, yuan.length - 4 * (group + 1)), yuan.length - 4 * group).replace(/0/g, '') !== '';
  for (let i = 0; i < yuan.length; i += 1) {
    const position = yuan.length - 1 - i;
    const digit = Number(yuan[i]);
    if (digit === 0) {
      if (out) pendingZero = true;
    } else {
      if (pendingZero) out += '零';
      pendingZero = false;
      out += DIGITS[digit] + PLACES[position % 4];
    }
    if (position % 4 === 0 && position > 0) {
      const group = position / 4;
      // 亿 is written whenever anything stands at or above it: 壹万亿 has an empty 亿 group.
      const written = group === 2 ? groupHasDigit(2) || groupHasDigit(3) : groupHasDigit(group);
      if (written) out += GROUPS[group];
    }
  }
  return out;
}

/**
 * An amount in the capitals written on vouchers and cheques: 1234.56 → 壹仟贰佰叁拾肆元伍角陆分,
 * 100 → 壹佰元整, 1000.05 → 壹仟元零伍分. Whole cents in, so nothing is rounded here.
 */
export function chineseAmount(cents: number): string {
  if (!Number.isSafeInteger(cents)) return '';
  if (cents === 0) return '零元整';
  const magnitude = Math.abs(cents);
  const yuan = String(Math.floor(magnitude / 100));
  const jiao = Math.floor(magnitude / 10) % 10;
  const fen = magnitude % 10;
  let out = yuan === '0' ? '' : `${yuanText(yuan)}元`;
  if (jiao) out += `${DIGITS[jiao]}角`;
  else if (fen && out) out += '零';
  if (fen) out += `${DIGITS[fen]}分`;
  else out += '整';
  return (cents < 0 ? '负' : '') + out;
}
