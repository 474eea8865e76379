import { Loader2 } from 'lucide-react';
import { Suspense, useEffect, useRef, type ReactNode } from 'react';
import {
  MemoryRouter,
  Navigate,
  Route,
  Routes,
  UNSAFE_DataRouterContext as DataRouterContext,
  UNSAFE_DataRouterStateContext as DataRouterStateContext,
  UNSAFE_LocationContext as LocationContext,
  UNSAFE_RouteContext as RouteContext,
  useLocation,
} from 'react-router';
import { routeTable } from '@/shell/routes/routeTable';

const EMPTY_ROUTE_CONTEXT = { outlet: null, matches: [], isDataRoute: false };

/**
 * Cuts the tab off from the application's own router, so a page's links and navigations move only
 * its tab. Without this, react-router refuses a router inside another one.
 */
function Isolated({ children }: { children: ReactNode }) {
  return (
    <DataRouterContext.Provider value={null}>
      <DataRouterStateContext.Provider value={null}>
        <LocationContext.Provider value={null as never}>
          <RouteContext.Provider value={EMPTY_ROUTE_CONTEXT}>{children}</RouteContext.Provider>
        </LocationContext.Provider>
      </DataRouterStateContext.Provider>
    </DataRouterContext.Provider>
  );
}

function LocationReporter({ onChange }: { onChange: (path: string) => void }) {
  const { pathname, search } = useLocation();
  const path = pathname + search;
  const reported = useRef<string | null>(null);
  useEffect(() => {
    if (reported.current === path) return;
    reported.current = path;
    onChange(path);
  }, [path, onChange]);
  return null;
}

export interface TabRouterProps {
  initialPath: string;
  onLocationChange: (path: string) => void;
}

/** One tab's own in-memory history over the route table. */
export function TabRouter({ initialPath, onLocationChange }: TabRouterProps) {
  return (
    <Isolated>
      <MemoryRouter initialEntries={[initialPath]}>
        <LocationReporter onChange={onLocationChange} />
        <Suspense
          fallback={
            <div className="flex h-40 items-center justify-center text-default-400">
              <Loader2 className="size-5 animate-spin" aria-hidden />
            </div>
          }
        >
          <Routes>
            {routeTable.map(({ path, page: Page }) => (
              <Route key={path} path={path} element={<Page />} />
            ))}
            <Route path="*" element={<Navigate to="/" replace />} />
          </Routes>
        </Suspense>
      </MemoryRouter>
    </Isolated>
  );
}
