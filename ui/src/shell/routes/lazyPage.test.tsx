import { act, render, screen } from '@testing-library/react';
import { Component, Suspense, type ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { lazyPage } from './routeTable';

const Page = () => <h1>journal</h1>;

class Failed extends Component<{ children: ReactNode }, { error?: Error }> {
  state: { error?: Error } = {};
  static getDerivedStateFromError(error: Error) {
    return { error };
  }
  render() {
    return this.state.error ? <p>failed: {this.state.error.message}</p> : this.props.children;
  }
}

describe('lazy page', () => {
  it('draws a page whose code is already loaded without showing the fallback', async () => {
    let loads = 0;
    const Lazy = lazyPage(async () => {
      loads += 1;
      return { Page };
    }, 'Page');
    const first = await act(async () => render(<Suspense fallback={<p>loading</p>}>{<Lazy />}</Suspense>));
    expect(await screen.findByRole('heading', { name: 'journal' })).toBeInTheDocument();
    first.unmount();

    render(<Suspense fallback={<p>loading</p>}>{<Lazy />}</Suspense>);
    expect(screen.queryByText('loading')).toBeNull();
    expect(screen.getByRole('heading', { name: 'journal' })).toBeInTheDocument();
    expect(loads).toBe(1);
  });

  it('hands a failed download to the error boundary', async () => {
    const Lazy = lazyPage(() => Promise.reject(new Error('offline')), 'Page');
    await act(async () =>
      render(
        <Failed>
          <Suspense fallback={<p>loading</p>}>
            <Lazy />
          </Suspense>
        </Failed>,
      ),
    );
    expect(await screen.findByText('failed: offline')).toBeInTheDocument();
  });
});
