/**
 * The coding engine's tables as the one maintenance page reads them: what each shows, filters,
 * edits and exports. Labels are keys of the `code` namespace.
 */
export type OptionList = 'ruleType' | 'resetFrequency' | 'yesNo' | 'status' | 'paramType' | 'required' | 'relationType' | 'operationType';

export type CellKind = 'text' | 'mono' | 'center' | 'monoCenter' | 'option' | 'primaryChip' | 'status' | 'required' | 'operation' | 'dateTime' | 'date';

export interface ColumnConfig {
  key: string;
  label: string;
  cell?: CellKind;
  options?: OptionList;
  width?: number;
}

export interface FilterConfig {
  key: string;
  label: string;
  options?: OptionList;
}

export type FieldType = 'text' | 'number' | 'select' | 'longText';

export interface FieldConfig {
  key: string;
  label: string;
  type?: FieldType;
  required?: boolean;
  placeholder?: string;
  options?: OptionList;
}

export interface TableConfig {
  /** The key group of its title, description and entity name. */
  name: string;
  endpoint: string;
  exportPrefix: string;
  columns: ColumnConfig[];
  filters: FilterConfig[];
  form: FieldConfig[];
  defaults: Record<string, string>;
  rollback?: boolean;
  /** Written by the service as things happen (who, from where, when); the page only reads and exports it. */
  recordedByService?: boolean;
}

export const OPTION_VALUES: Record<OptionList, string[]> = {
  ruleType: ['SUBJECT', 'VOUCHER', 'AUXILIARY', 'ASSET', 'REPORT'],
  resetFrequency: ['NEVER', 'DAILY', 'MONTHLY', 'YEARLY'],
  yesNo: ['1', '0'],
  status: ['1', '0'],
  paramType: ['STRING', 'NUMBER', 'DATE', 'BOOLEAN'],
  required: ['1', '0'],
  relationType: ['EXTENDS', 'REFERENCES', 'DEPENDS'],
  operationType: ['CREATE', 'UPDATE', 'ENABLE', 'DISABLE', 'DELETE'],
};

const id: ColumnConfig = { key: 'id', label: 'fields.id', width: 90 };
const updated: ColumnConfig = { key: 'updatedTime', label: 'fields.updatedTime', cell: 'dateTime' };
const created: ColumnConfig = { key: 'createdTime', label: 'fields.createdTime', cell: 'dateTime' };

export const ruleTable: TableConfig = {
  name: 'rule',
  endpoint: 'finance/code/rule',
  exportPrefix: 'code_rule',
  columns: [
    id,
    { key: 'ruleCode', label: 'rule.col.ruleCode' },
    { key: 'ruleName', label: 'rule.col.ruleName' },
    { key: 'ruleType', label: 'rule.col.ruleType', cell: 'primaryChip', options: 'ruleType' },
    { key: 'ruleStructure', label: 'rule.col.ruleStructure', cell: 'mono' },
    { key: 'separator', label: 'rule.col.separator', cell: 'center' },
    { key: 'prefix', label: 'rule.col.prefix' },
    { key: 'suffix', label: 'rule.col.suffix' },
    { key: 'currentValue', label: 'rule.col.currentValue', cell: 'center' },
    { key: 'resetFrequency', label: 'rule.col.resetFrequency', cell: 'option', options: 'resetFrequency' },
    { key: 'status', label: 'rule.col.status', cell: 'status' },
    updated,
  ],
  filters: [
    { key: 'ruleCode', label: 'rule.col.ruleCode' },
    { key: 'ruleName', label: 'rule.col.ruleName' },
    { key: 'ruleType', label: 'rule.col.ruleType', options: 'ruleType' },
    { key: 'ruleStructure', label: 'rule.col.ruleStructure' },
    { key: 'status', label: 'rule.col.status', options: 'status' },
  ],
  form: [
    { key: 'ruleCode', label: 'rule.col.ruleCode', required: true },
    { key: 'ruleName', label: 'rule.col.ruleName', required: true },
    { key: 'ruleType', label: 'rule.col.ruleType', required: true, type: 'select', options: 'ruleType' },
    { key: 'ruleStructure', label: 'rule.col.ruleStructure', required: true, placeholder: 'placeholders.ruleStructure' },
    { key: 'separator', label: 'rule.col.separator', placeholder: 'placeholders.separator' },
    { key: 'prefix', label: 'rule.col.prefix' },
    { key: 'suffix', label: 'rule.col.suffix' },
    { key: 'autoIncrement', label: 'rule.col.autoIncrement', type: 'select', options: 'yesNo' },
    { key: 'currentValue', label: 'rule.col.currentValue', type: 'number' },
    { key: 'minLength', label: 'rule.col.minLength', type: 'number' },
    { key: 'maxLength', label: 'rule.col.maxLength', type: 'number' },
    { key: 'resetFrequency', label: 'rule.col.resetFrequency', type: 'select', options: 'resetFrequency' },
    { key: 'status', label: 'rule.col.status', type: 'select', options: 'status' },
    { key: 'ruleTemplate', label: 'rule.col.ruleTemplate', type: 'longText' },
    { key: 'description', label: 'rule.col.description', type: 'longText' },
  ],
  defaults: { status: '1', resetFrequency: 'NEVER', autoIncrement: '1', currentValue: '0' },
};

export const ruleParamTable: TableConfig = {
  name: 'ruleParam',
  endpoint: 'finance/code/rule-param',
  exportPrefix: 'code_rule_param',
  columns: [
    id,
    { key: 'ruleCode', label: 'ruleParam.col.ruleCode' },
    { key: 'paramKey', label: 'ruleParam.col.paramKey' },
    { key: 'paramValue', label: 'ruleParam.col.paramValue' },
    { key: 'paramType', label: 'ruleParam.col.paramType', cell: 'option', options: 'paramType' },
    { key: 'required', label: 'ruleParam.col.required', cell: 'required' },
    { key: 'paramOrder', label: 'ruleParam.col.paramOrder', cell: 'center' },
    { key: 'status', label: 'ruleParam.col.status', cell: 'status' },
    updated,
  ],
  filters: [
    { key: 'ruleCode', label: 'ruleParam.col.ruleCode' },
    { key: 'paramKey', label: 'ruleParam.col.paramKey' },
    { key: 'paramValue', label: 'ruleParam.col.paramValue' },
    { key: 'paramType', label: 'ruleParam.col.paramType', options: 'paramType' },
    { key: 'status', label: 'ruleParam.col.status', options: 'status' },
  ],
  form: [
    { key: 'ruleCode', label: 'ruleParam.col.ruleCode', required: true },
    { key: 'paramKey', label: 'ruleParam.col.paramKey', required: true },
    { key: 'paramValue', label: 'ruleParam.col.paramValue', required: true },
    { key: 'paramType', label: 'ruleParam.col.paramType', type: 'select', options: 'paramType' },
    { key: 'required', label: 'ruleParam.col.required', type: 'select', options: 'required' },
    { key: 'paramOrder', label: 'ruleParam.col.paramOrder', type: 'number' },
    { key: 'status', label: 'ruleParam.col.status', type: 'select', options: 'status' },
    { key: 'description', label: 'ruleParam.col.description', type: 'longText' },
  ],
  defaults: { paramType: 'STRING', required: '0', status: '1' },
};

export const ruleCategoryTable: TableConfig = {
  name: 'ruleCategory',
  endpoint: 'finance/code/rule-category',
  exportPrefix: 'code_rule_category',
  columns: [id, { key: 'ruleCode', label: 'fields.ruleCode' }, { key: 'categoryCode', label: 'fields.categoryCode' }, created],
  filters: [
    { key: 'ruleCode', label: 'fields.ruleCode' },
    { key: 'categoryCode', label: 'fields.categoryCode' },
  ],
  form: [
    { key: 'ruleCode', label: 'fields.ruleCode', required: true },
    { key: 'categoryCode', label: 'fields.categoryCode', required: true },
  ],
  defaults: {},
};

export const ruleVersionTable: TableConfig = {
  name: 'ruleVersion',
  endpoint: 'finance/code/rule-version',
  exportPrefix: 'code_rule_version',
  columns: [
    { key: 'id', label: 'ruleVersion.col.id', width: 90 },
    { key: 'ruleCode', label: 'ruleVersion.col.ruleCode' },
    { key: 'version', label: 'ruleVersion.col.version', cell: 'monoCenter' },
    { key: 'ruleStructure', label: 'ruleVersion.col.ruleStructure', cell: 'mono' },
    { key: 'separator', label: 'ruleVersion.col.separator', cell: 'center' },
    { key: 'prefix', label: 'ruleVersion.col.prefix' },
    { key: 'suffix', label: 'ruleVersion.col.suffix' },
    { key: 'changeReason', label: 'ruleVersion.col.changeReason' },
    { key: 'createdBy', label: 'ruleVersion.col.createdBy' },
    { key: 'createdTime', label: 'ruleVersion.col.createdTime', cell: 'dateTime' },
  ],
  filters: [
    { key: 'ruleCode', label: 'ruleVersion.col.ruleCode' },
    { key: 'version', label: 'ruleVersion.col.version' },
    { key: 'ruleStructure', label: 'ruleVersion.col.ruleStructure' },
    { key: 'createdBy', label: 'ruleVersion.col.createdBy' },
  ],
  form: [
    { key: 'ruleCode', label: 'ruleVersion.col.ruleCode', required: true },
    { key: 'version', label: 'ruleVersion.col.version', required: true, type: 'number' },
    { key: 'ruleStructure', label: 'ruleVersion.col.ruleStructure', required: true, placeholder: 'placeholders.versionStructure' },
    { key: 'separator', label: 'ruleVersion.col.separator', placeholder: 'placeholders.versionSeparator' },
    { key: 'prefix', label: 'ruleVersion.col.prefix' },
    { key: 'suffix', label: 'ruleVersion.col.suffix' },
    { key: 'createdBy', label: 'ruleVersion.col.createdBy', required: true },
    { key: 'changeReason', label: 'ruleVersion.col.changeReason', type: 'longText' },
    { key: 'ruleTemplate', label: 'ruleVersion.col.ruleTemplate', type: 'longText' },
    { key: 'description', label: 'ruleVersion.col.description', type: 'longText' },
  ],
  defaults: {},
  rollback: true,
};

export const ruleRelationTable: TableConfig = {
  name: 'ruleRelation',
  endpoint: 'finance/code/rule-relation',
  exportPrefix: 'code_rule_relation',
  columns: [
    id,
    { key: 'parentRuleCode', label: 'ruleRelation.col.parentRuleCode' },
    { key: 'childRuleCode', label: 'ruleRelation.col.childRuleCode' },
    { key: 'relationType', label: 'ruleRelation.col.relationType', cell: 'primaryChip', options: 'relationType' },
    { key: 'conditionExpression', label: 'ruleRelation.col.conditionExpression', cell: 'mono' },
    { key: 'priority', label: 'ruleRelation.col.priority', cell: 'center' },
    { key: 'status', label: 'ruleRelation.col.status', cell: 'status' },
    updated,
  ],
  filters: [
    { key: 'parentRuleCode', label: 'ruleRelation.col.parentRuleCode' },
    { key: 'childRuleCode', label: 'ruleRelation.col.childRuleCode' },
    { key: 'relationType', label: 'ruleRelation.col.relationType', options: 'relationType' },
    { key: 'status', label: 'ruleRelation.col.status', options: 'status' },
  ],
  form: [
    { key: 'parentRuleCode', label: 'ruleRelation.col.parentRuleCode', required: true },
    { key: 'childRuleCode', label: 'ruleRelation.col.childRuleCode', required: true },
    { key: 'relationType', label: 'ruleRelation.col.relationType', required: true, type: 'select', options: 'relationType' },
    { key: 'priority', label: 'ruleRelation.col.priority', type: 'number' },
    { key: 'status', label: 'ruleRelation.col.status', type: 'select', options: 'status' },
    { key: 'conditionExpression', label: 'ruleRelation.col.conditionExpression', type: 'longText' },
  ],
  defaults: { relationType: 'EXTENDS', status: '1' },
};

export const ruleAuditTable: TableConfig = {
  name: 'ruleAudit',
  endpoint: 'finance/code/rule-audit',
  exportPrefix: 'code_rule_audit',
  columns: [
    id,
    { key: 'ruleCode', label: 'ruleAudit.col.ruleCode' },
    { key: 'operationType', label: 'ruleAudit.col.operationType', cell: 'operation', options: 'operationType' },
    { key: 'operationDetail', label: 'ruleAudit.col.operationDetail' },
    { key: 'operator', label: 'ruleAudit.col.operator' },
    { key: 'ipAddress', label: 'ruleAudit.col.ipAddress' },
    { key: 'operationTime', label: 'ruleAudit.col.operationTime', cell: 'dateTime' },
  ],
  filters: [
    { key: 'ruleCode', label: 'ruleAudit.col.ruleCode' },
    { key: 'operationType', label: 'ruleAudit.col.operationType', options: 'operationType' },
    { key: 'operationDetail', label: 'ruleAudit.col.operationDetail' },
    { key: 'operator', label: 'ruleAudit.col.operator' },
    { key: 'ipAddress', label: 'ruleAudit.col.ipAddress' },
  ],
  form: [],
  recordedByService: true,
  defaults: {},
};

export const categoryTable: TableConfig = {
  name: 'category',
  endpoint: 'finance/code/category',
  exportPrefix: 'code_category',
  columns: [
    id,
    { key: 'categoryCode', label: 'category.col.categoryCode' },
    { key: 'categoryName', label: 'category.col.categoryName' },
    { key: 'parentCategoryCode', label: 'category.col.parentCategoryCode' },
    { key: 'categoryLevel', label: 'category.col.categoryLevel', cell: 'center' },
    { key: 'description', label: 'category.col.description' },
    { key: 'sortOrder', label: 'category.col.sortOrder', cell: 'center' },
    { key: 'status', label: 'category.col.status', cell: 'status' },
    created,
    updated,
  ],
  filters: [
    { key: 'categoryCode', label: 'category.col.categoryCode' },
    { key: 'categoryName', label: 'category.col.categoryName' },
    { key: 'parentCategoryCode', label: 'category.col.parentCategoryCode' },
    { key: 'categoryLevel', label: 'category.col.categoryLevel' },
    { key: 'status', label: 'category.col.status', options: 'status' },
  ],
  form: [
    { key: 'categoryCode', label: 'category.col.categoryCode', required: true },
    { key: 'categoryName', label: 'category.col.categoryName', required: true },
    { key: 'parentCategoryCode', label: 'category.col.parentCategoryCode' },
    { key: 'categoryLevel', label: 'category.col.categoryLevel', type: 'number' },
    { key: 'sortOrder', label: 'category.col.sortOrder', type: 'number' },
    { key: 'status', label: 'category.col.status', type: 'select', options: 'status' },
    { key: 'description', label: 'category.col.description', type: 'longText' },
  ],
  defaults: { status: '1' },
};

export const cacheTable: TableConfig = {
  name: 'cache',
  endpoint: 'finance/code/cache',
  exportPrefix: 'code_cache',
  columns: [
    id,
    { key: 'cacheKey', label: 'fields.cacheKey' },
    { key: 'cacheValue', label: 'fields.cacheValue' },
    { key: 'ruleCode', label: 'fields.ruleCode' },
    { key: 'businessDate', label: 'fields.businessDate', cell: 'date' },
    { key: 'expireTime', label: 'fields.expireTime', cell: 'dateTime' },
    { key: 'createdTime', label: 'fields.createdTime', cell: 'dateTime' },
  ],
  filters: [
    { key: 'cacheKey', label: 'fields.cacheKey' },
    { key: 'cacheValue', label: 'fields.cacheValue' },
    { key: 'ruleCode', label: 'fields.ruleCode' },
  ],
  form: [
    { key: 'cacheKey', label: 'fields.cacheKey', required: true },
    { key: 'cacheValue', label: 'fields.cacheValue', required: true },
    { key: 'ruleCode', label: 'fields.ruleCode', required: true },
    { key: 'accountSetId', label: 'fields.accountSetId', required: true },
    { key: 'businessDate', label: 'fields.businessDate', placeholder: 'placeholders.ymd' },
    { key: 'expireTime', label: 'fields.expireTime', placeholder: 'placeholders.ymd' },
  ],
  defaults: {},
};

export const logTable: TableConfig = {
  name: 'log',
  endpoint: 'finance/code/log',
  exportPrefix: 'code_log',
  columns: [
    id,
    { key: 'generatedCode', label: 'log.col.generatedCode', cell: 'mono' },
    { key: 'ruleCode', label: 'log.col.ruleCode' },
    { key: 'ruleName', label: 'log.col.ruleName' },
    { key: 'businessType', label: 'log.col.businessType' },
    { key: 'businessName', label: 'log.col.businessName' },
    { key: 'parentCode', label: 'log.col.parentCode' },
    { key: 'generatedTime', label: 'log.col.generatedTime', cell: 'dateTime' },
    { key: 'operator', label: 'log.col.operator' },
    { key: 'ipAddress', label: 'log.col.ipAddress' },
  ],
  filters: ['generatedCode', 'ruleCode', 'ruleName', 'businessName', 'operator', 'ipAddress'].map((key) => ({ key, label: `log.col.${key}` })),
  form: [],
  recordedByService: true,
  defaults: {},
};
