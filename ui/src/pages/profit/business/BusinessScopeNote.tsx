import { BUSINESS_SCOPE_KEYS, type BusinessView } from '@/core/startup/businessLink';

const BODY: Record<BusinessView, string> = {
  costs: '当前为企业费用管理；来源的店铺、站点、商品及时间条件及来源币种仅供核对，未自动筛选。请在费用页核对适用范围。',
  profit: '已应用来源的起止日期、店铺、站点、商品和时区条件，不扩展为整月。按实际入账时间筛选，原币分别汇总；结算净额不等于订单日利润。',
};

export interface BusinessScopeNoteProps {
  view: BusinessView;
  scope: URLSearchParams;
}

/** Which scope came from the dashboard, and what of it the view below applies. */
export function BusinessScopeNote({ view, scope }: BusinessScopeNoteProps) {
  const present = BUSINESS_SCOPE_KEYS.filter(({ key }) => scope.get(key));
  return (
    <section role="note" className="rounded-xl border border-warning-200 bg-warning-50 px-4 py-3 text-sm text-warning-800 dark:text-warning">
      <p className="font-medium">来自经营看板 · 请核对当前业务范围</p>
      <p className="mt-1">{BODY[view]}</p>
      {present.length > 0 && (
        <ul className="mt-2 flex flex-wrap gap-x-5 gap-y-1 text-xs">
          {present.map(({ key, label }) => (
            <li key={key}>
              {label}：{scope.get(key)}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
