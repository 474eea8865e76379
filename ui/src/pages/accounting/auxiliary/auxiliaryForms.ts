import type { AuxiliaryItemRecord, AuxiliaryTypeRecord, Id, ItemBody, TypeBody } from './auxiliaryApi';

export interface TypeForm {
  typeId: Id | null;
  typeName: string;
  typeCode: string;
}

export interface ItemForm {
  itemId: Id | null;
  typeId: string | null;
  itemCode: string;
  itemName: string;
  status: number;
  createdTime: string;
}

export const newTypeForm = (): TypeForm => ({ typeId: null, typeName: '', typeCode: '' });

/** A new item starts in the type chosen in the page's filter, enabled and without a date. */
export const newItemForm = (typeId: string | null): ItemForm => ({ itemId: null, typeId, itemCode: '', itemName: '', status: 1, createdTime: '' });

export const typeFormOf = (t: AuxiliaryTypeRecord): TypeForm => ({ typeId: t.typeId, typeName: t.typeName ?? '', typeCode: t.typeCode ?? '' });

/** A date-only text for the date field: the stored day, or empty when there is none. */
export function dayOf(value: unknown): string {
  if (typeof value !== 'string') return '';
  const day = value.trim().slice(0, 10);
  return /^\d{4}-\d{2}-\d{2}$/.test(day) ? day : '';
}

export const itemFormOf = (i: AuxiliaryItemRecord): ItemForm => ({
  itemId: i.itemId,
  typeId: i.typeId === null || i.typeId === undefined ? null : String(i.typeId),
  itemCode: i.itemCode ?? '',
  itemName: i.itemName ?? '',
  status: i.status === 0 ? 0 : 1,
  createdTime: dayOf(i.createdTime),
});

/** The first check that fails, as its text key, or null: the name before the code. */
export function typeProblem(form: TypeForm): string | null {
  if (!form.typeName.trim()) return 'auxiliaryTypes.toast.nameRequired';
  if (!form.typeCode.trim()) return 'auxiliaryTypes.toast.codeRequired';
  return null;
}

export function itemProblem(form: ItemForm): string | null {
  if (!form.typeId) return 'auxiliaryItems.toast.typeRequired';
  if (!form.itemCode.trim()) return 'auxiliaryItems.toast.codeRequired';
  if (!form.itemName.trim()) return 'auxiliaryItems.toast.nameRequired';
  return null;
}

export const typeBody = (form: TypeForm): TypeBody => ({ typeId: form.typeId, typeName: form.typeName.trim(), typeCode: form.typeCode.trim() });

/** The item as sent; a date left empty is left out, so the service keeps (or sets) its own. */
export function itemBody(form: ItemForm): ItemBody {
  const body: ItemBody = {
    itemId: form.itemId,
    typeId: form.typeId ?? '',
    itemCode: form.itemCode.trim(),
    itemName: form.itemName.trim(),
    status: form.status,
  };
  if (form.createdTime.trim()) body.createdTime = form.createdTime.trim();
  return body;
}

/** Page n of a list shown ten at a time: rows (n − 1) × size up to n × size. */
export function pageOf<T>(rows: T[], page: number, size: number): T[] {
  return rows.slice((page - 1) * size, page * size);
}
