import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { readUnconverted } from './readUnconverted';
import { UnconvertedNote } from './UnconvertedNote';

describe('money left out for want of a rate', () => {
  it('reads what the service names and drops what it cannot trust', () => {
    const answer = {
      unconverted: [
        { currency: 'CAD', firstDay: '2023-03-04', lastDay: '2023-03-16', days: 2 },
        { currency: 'SEK', firstDay: '2023-03-04' },
        null,
      ],
    };
    expect(readUnconverted(answer)).toEqual([{ currency: 'CAD', firstDay: '2023-03-04', lastDay: '2023-03-16', days: 2 }]);
    expect(readUnconverted({})).toEqual([]);
    expect(readUnconverted(null)).toEqual([]);
  });

  it('names each currency and its days above the figures, and says nothing when all converted', async () => {
    const { container } = await renderWithI18n(
      <UnconvertedNote
        unconverted={[
          { currency: 'CAD', firstDay: '2023-03-04', lastDay: '2023-03-04', days: 1 },
          { currency: 'MXN', firstDay: '2023-03-01', lastDay: '2023-03-31', days: 12 },
        ]}
      />,
    );
    const note = screen.getByRole('alert');
    expect(note).toHaveTextContent('CAD：2023-03-04 没有汇率');
    expect(note).toHaveTextContent('MXN：2023-03-01 至 2023-03-31 之间有 12 天没有汇率');
    container.remove();
    await renderWithI18n(<UnconvertedNote unconverted={[]} />);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
