import { useEffect, useState } from 'react';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { AuthorizationGate } from './core/gate/AuthorizationGate';
import { SignedInRoute } from './core/gate/SignedInRoute';
import { SignedOutRoute } from './core/gate/SignedOutRoute';
import { LoginPage } from './core/login/LoginPage';
import { SsoResultPage } from './core/sso/SsoResultPage';
import { DeepLinkListener } from './core/startup/DeepLinkListener';
import { HostBridgeProbe } from './core/startup/HostBridgeProbe';
import { StartupScreen } from './core/startup/StartupScreen';
import { startOnce } from './core/startup/startupSequence';
import { AppShell } from './shell/AppShell';

const routes: RouteObject[] = [
  {
    element: <DeepLinkListener />,
    children: [
      // The sign-on result is shown whoever is signed in: it is where a sign-on ends either way.
      { path: '/sso/result', element: <SsoResultPage /> },
      {
        path: '/login',
        element: (
          <SignedOutRoute>
            <LoginPage />
          </SignedOutRoute>
        ),
      },
      {
        path: '*',
        element: (
          <SignedInRoute>
            <AppShell />
          </SignedInRoute>
        ),
      },
    ],
  },
];

// History lives in memory and always starts at "/": the webview's own address never changes, so a
// reload or a deep link can't leave the interface on a route the start-up sequence did not choose.
// Each identity gets a router of its own (the gate rebuilds everything below it), so nobody inherits
// the previous user's history.
function AppRouter() {
  const [router] = useState(() => createMemoryRouter(routes, { initialEntries: ['/'] }));
  return <RouterProvider router={router} />;
}

export function App() {
  // Effects run child first: the gate has begun its synchronisation with the host before this starts
  // the start-up steps, which run whatever the gate shows meanwhile.
  useEffect(() => {
    void startOnce();
  }, []);

  return (
    <>
      <AuthorizationGate>
        <StartupScreen>
          <AppRouter />
        </StartupScreen>
      </AuthorizationGate>
      <HostBridgeProbe />
    </>
  );
}
