import type { ItemForm, ReportItemRecord } from './reportApi';

/** The item dialog's defaults for a new item of a template. */
export const newItemForm = (templateId: string): ItemForm => ({
  itemId: null,
  templateId,
  itemCode: '',
  itemName: '',
  parentCode: '',
  calculationRule: '',
  itemLevel: '1',
  dataType: 'DIRECT',
  formulaType: 'DIRECT',
  status: '1',
  isLeaf: false,
  isShowZero: true,
});

const text = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** The edit dialog filled from an item's detail: the selected template wins, texts default empty, flags as documented. */
export function itemFormOf(detail: ReportItemRecord, selectedTemplateId: string): ItemForm {
  return {
    itemId: text(detail.itemId) || null,
    templateId: selectedTemplateId || text(detail.templateId),
    itemCode: text(detail.itemCode),
    itemName: text(detail.itemName),
    parentCode: text(detail.parentCode),
    calculationRule: text(detail.calculationRule),
    itemLevel: text(detail.itemLevel) || '1',
    dataType: text(detail.dataType) || 'DIRECT',
    formulaType: text(detail.formulaType) || 'DIRECT',
    status: text(detail.status) || '1',
    isLeaf: Boolean(detail.isLeaf),
    isShowZero: detail.isShowZero == null ? true : Boolean(detail.isShowZero),
  };
}
