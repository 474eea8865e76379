import { CodeTablePage } from './CodeTablePage';
import { cacheTable, categoryTable, logTable, ruleAuditTable, ruleCategoryTable, ruleParamTable, ruleRelationTable, ruleTable, ruleVersionTable } from './codeTables';

// One route per table, each the same page with its table's configuration.
export const CodeRulePage = () => <CodeTablePage table={ruleTable} />;
export const CodeRuleParamPage = () => <CodeTablePage table={ruleParamTable} />;
export const CodeRuleCategoryPage = () => <CodeTablePage table={ruleCategoryTable} />;
export const CodeRuleVersionPage = () => <CodeTablePage table={ruleVersionTable} />;
export const CodeRuleRelationPage = () => <CodeTablePage table={ruleRelationTable} />;
export const CodeRuleAuditPage = () => <CodeTablePage table={ruleAuditTable} />;
export const CodeCategoryPage = () => <CodeTablePage table={categoryTable} />;
export const CodeCachePage = () => <CodeTablePage table={cacheTable} />;
export const CodeLogPage = () => <CodeTablePage table={logTable} />;
