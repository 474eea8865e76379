import { cn } from '@/components/ui/cn';

export interface SummaryCard {
  label: string;
  value: string;
}

export interface SummaryCardsProps {
  cards: SummaryCard[];
  className?: string;
}

/** A report's headline figures above its list, each a labelled group so it can be found by its name. */
export function SummaryCards({ cards, className }: SummaryCardsProps) {
  return (
    <div className={cn('grid grid-cols-2 gap-4 lg:grid-cols-4', className)}>
      {cards.map((card) => (
        <div key={card.label} role="group" aria-label={card.label} className="rounded-2xl border border-divider bg-content1 p-4">
          <p className="text-sm text-default-500">{card.label}</p>
          <p className="mt-2 text-2xl font-semibold tabular-nums text-foreground">{card.value}</p>
        </div>
      ))}
    </div>
  );
}
