import { Check, ChevronDown, ChevronRight, Minus } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useMemo, useState } from 'react';
import { cn } from '@/components/ui/cn';
import {
  buttonCaption,
  chosenIn,
  DEFAULT_SCOPE_TEXTS,
  flagOf,
  NORTH_AMERICA,
  normalizeScope,
  scopeOptions,
  searchOptions,
  withChosen,
  type BusinessScope,
  type ScopeDimension,
  type ScopeOption,
  type ScopeTexts,
  type ScopeTree,
} from './scopeRules';

export interface ScopePickerProps {
  tree: ScopeTree;
  value: BusinessScope;
  onChange: (scope: BusinessScope) => void;
  texts?: Partial<ScopeTexts>;
  disabled?: boolean;
  className?: string;
  /** Height limit of an option list, in px. */
  listHeight?: number;
  /** The currencies that have rates, when the page knows them; only these are offered. */
  currencies?: string[];
}

/** Platform, marketplace, shop, owner and currency as a row of drop-downs; a choice applies only on 确定. The currency is one choice, marked as such. */
export function ScopePicker({ tree, value, onChange, texts: overrides, disabled, className, listHeight = 392, currencies }: ScopePickerProps) {
  const texts = { ...DEFAULT_SCOPE_TEXTS, ...overrides };
  const applied = useMemo(() => normalizeScope(tree, value), [tree, value]);
  const [openDimension, setOpenDimension] = useState<ScopeDimension | null>(null);
  const [working, setWorking] = useState<BusinessScope>({});
  const [search, setSearch] = useState('');

  const dimensions: ScopeDimension[] = [...(tree.length > 1 ? (['platform'] as const) : []), 'marketplace', 'shop', 'owner', 'currency'];
  const appliedOptions = useMemo(() => scopeOptions(tree, applied, currencies), [tree, applied, currencies]);
  const workingOptions = useMemo(() => scopeOptions(tree, working, currencies), [tree, working, currencies]);

  const openFor = (dimension: ScopeDimension) => {
    setWorking({ ...applied, currency: applied.currency || 'USD' });
    setSearch('');
    setOpenDimension(dimension);
  };
  const apply = () => {
    onChange(normalizeScope(tree, working));
    setOpenDimension(null);
  };
  const clear = (dimension: ScopeDimension) =>
    setWorking((copy) => (dimension === 'currency' ? { ...copy, currency: 'USD' } : withChosen(copy, dimension, [])));

  return (
    <div data-dimension-scope="toolbar" className={cn('flex flex-wrap items-center gap-2', className)}>
      {dimensions.map((dimension) => {
        const chosenCount = dimension === 'currency' ? 0 : chosenIn(applied, dimension).length;
        const caption = buttonCaption(dimension, appliedOptions[dimension], applied, texts);
        return (
          <Popover.Root key={dimension} open={openDimension === dimension} onOpenChange={(open) => (open ? openFor(dimension) : setOpenDimension(null))}>
            <Popover.Trigger
              disabled={disabled}
              // Named by the dimension and then what the button shows, so a spoken "全部平台" finds it too.
              aria-label={`${texts.names[dimension]} ${caption}`}
              className={cn(
                'inline-flex h-8 max-w-56 items-center gap-1.5 rounded-lg border border-divider bg-content1 px-2.5 text-xs text-foreground transition-colors hover:border-default-400 disabled:pointer-events-none disabled:opacity-50',
                chosenCount > 0 && 'border-primary-300 bg-primary-50 text-primary',
              )}
            >
              <span className="truncate">{caption}</span>
              <ChevronDown className="size-3.5 shrink-0 opacity-60" aria-hidden />
            </Popover.Trigger>
            <Popover.Portal>
              <Popover.Content
                align="start"
                sideOffset={4}
                style={{ width: `min(${dimension === 'marketplace' ? 560 : 280}px, calc(100vw - 24px))` }}
                className="z-50 flex flex-col rounded-xl border border-divider bg-content1 shadow-xl"
              >
                <div className="border-b border-divider p-2">
                  <input
                    autoFocus
                    value={search}
                    onChange={(event) => setSearch(event.target.value)}
                    placeholder={texts.search + texts.names[dimension]}
                    aria-label={texts.search + texts.names[dimension]}
                    className="h-8 w-full rounded-md border border-divider bg-content1 px-2 text-xs outline-none focus:border-primary"
                  />
                </div>
                <div className="overflow-auto p-1" style={{ maxHeight: listHeight }}>
                  {dimension === 'currency' ? (
                    <OptionList
                      options={searchOptions(workingOptions.currency, search)}
                      isChosen={(id) => working.currency === id}
                      onToggle={(id) => setWorking((copy) => ({ ...copy, currency: id }))}
                      empty={texts.empty}
                      single
                    />
                  ) : dimension === 'marketplace' ? (
                    <MarketplaceLists
                      options={searchOptions(workingOptions.marketplace, search)}
                      chosen={chosenIn(working, 'marketplace')}
                      onChange={(ids) => setWorking((copy) => withChosen(copy, 'marketplace', ids))}
                      texts={texts}
                    />
                  ) : (
                    <OptionList
                      options={searchOptions(workingOptions[dimension], search)}
                      isChosen={(id) => chosenIn(working, dimension).includes(id)}
                      onToggle={(id) => setWorking((copy) => withChosen(copy, dimension, toggled(chosenIn(copy, dimension), id)))}
                      empty={texts.empty}
                    />
                  )}
                </div>
                <div className="flex items-center justify-between border-t border-divider p-2 text-xs">
                  <button type="button" onClick={() => clear(dimension)} className="rounded-md px-2 py-1 text-default-500 hover:bg-default-100">
                    {texts.clear}
                  </button>
                  <div className="flex gap-2">
                    <button type="button" onClick={() => setOpenDimension(null)} className="rounded-md border border-divider px-3 py-1 hover:bg-default-100">
                      {texts.cancel}
                    </button>
                    <button type="button" onClick={apply} className="rounded-md bg-primary px-3 py-1 text-primary-foreground hover:opacity-90">
                      {texts.confirm}
                    </button>
                  </div>
                </div>
              </Popover.Content>
            </Popover.Portal>
          </Popover.Root>
        );
      })}
    </div>
  );
}

const toggled = (list: string[], id: string) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]);

function CheckBox({ state }: { state: 'all' | 'some' | 'none' }) {
  return (
    <span
      aria-hidden
      className={cn(
        'inline-flex size-4 shrink-0 items-center justify-center rounded border',
        state === 'none' ? 'border-default-400' : 'border-primary bg-primary text-primary-foreground',
      )}
    >
      {state === 'all' && <Check className="size-3" />}
      {state === 'some' && <Minus className="size-3" />}
    </span>
  );
}

interface OptionListProps {
  options: ScopeOption[];
  isChosen: (id: string) => boolean;
  onToggle: (id: string) => void;
  empty: string;
  withFlags?: boolean;
  single?: boolean;
}

function RadioMark({ chosen }: { chosen: boolean }) {
  return (
    <span aria-hidden className={cn('inline-flex size-4 shrink-0 items-center justify-center rounded-full border', chosen ? 'border-primary' : 'border-default-400')}>
      {chosen && <span className="size-2 rounded-full bg-primary" />}
    </span>
  );
}

function OptionList({ options, isChosen, onToggle, empty, withFlags, single }: OptionListProps) {
  if (options.length === 0) return <p className="px-2 py-6 text-center text-xs text-default-500">{empty}</p>;
  return (
    <ul role="listbox" aria-multiselectable={!single}>
      {options.map((option) => {
        const chosen = isChosen(option.id);
        return (
          <li key={option.id} role="option" aria-selected={chosen}>
            <button type="button" onClick={() => onToggle(option.id)} className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-xs hover:bg-default-100">
              {single ? <RadioMark chosen={chosen} /> : <CheckBox state={chosen ? 'all' : 'none'} />}
              {withFlags && option.countryCode && <span aria-hidden>{flagOf(option.countryCode)}</span>}
              <span className="truncate">{option.name}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

interface MarketplaceListsProps {
  options: ScopeOption[];
  chosen: string[];
  onChange: (ids: string[]) => void;
  texts: ScopeTexts;
}

/** Regions on the left with a check box for all of a region's marketplaces, the shown region's marketplaces on the right. */
function MarketplaceLists({ options, chosen, onChange, texts }: MarketplaceListsProps) {
  const regions = [...new Set(options.map((option) => option.region).filter((region): region is string => Boolean(region)))].sort((a, b) =>
    a === NORTH_AMERICA ? -1 : b === NORTH_AMERICA ? 1 : 0,
  );
  const [shownRegion, setShownRegion] = useState<string | undefined>(undefined);
  const toggle = (id: string) => onChange(toggled(chosen, id));
  if (regions.length === 0) return <OptionList options={options} isChosen={(id) => chosen.includes(id)} onToggle={toggle} empty={texts.empty} withFlags />;

  const region = shownRegion && regions.includes(shownRegion) ? shownRegion : regions[0];
  const regionLabel = (name: string) => (name === NORTH_AMERICA ? texts.regions.northAmerica : texts.regions.europe);
  const withoutRegion = options.filter((option) => !option.region);
  return (
    <div className="grid grid-cols-2 gap-1">
      <div className="border-r border-divider pr-1">
        <ul>
          {regions.map((name) => {
            const ids = options.filter((option) => option.region === name).map((option) => option.id);
            const count = ids.filter((id) => chosen.includes(id)).length;
            const state = count === 0 ? 'none' : count === ids.length ? 'all' : 'some';
            return (
              <li key={name} className={cn('flex items-center rounded-md', name === region && 'bg-default-100')} onMouseEnter={() => setShownRegion(name)}>
                <button
                  type="button"
                  role="checkbox"
                  aria-checked={state === 'all' ? true : state === 'some' ? 'mixed' : false}
                  aria-label={regionLabel(name)}
                  onClick={() => onChange(state === 'all' ? chosen.filter((id) => !ids.includes(id)) : [...new Set([...chosen, ...ids])])}
                  className="px-2 py-1.5"
                >
                  <CheckBox state={state} />
                </button>
                <button type="button" onClick={() => setShownRegion(name)} className="flex flex-1 items-center justify-between py-1.5 pr-2 text-left text-xs">
                  {regionLabel(name)}
                  <ChevronRight className="size-3.5 opacity-60" aria-hidden />
                </button>
              </li>
            );
          })}
        </ul>
        {withoutRegion.length > 0 && <OptionList options={withoutRegion} isChosen={(id) => chosen.includes(id)} onToggle={toggle} empty={texts.empty} withFlags />}
      </div>
      <OptionList
        options={options.filter((option) => option.region === region)}
        isChosen={(id) => chosen.includes(id)}
        onToggle={toggle}
        empty={texts.empty}
        withFlags
      />
    </div>
  );
}
