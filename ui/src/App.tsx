import { createMemoryRouter, RouterProvider } from 'react-router';
import { StartPage } from './shell/StartPage';

// History lives in memory and always starts at "/": the webview's own address never changes, so a
// reload or a deep link can't leave the interface on a route the start-up sequence did not choose.
const router = createMemoryRouter([{ path: '*', element: <StartPage /> }], { initialEntries: ['/'] });

export function App() {
  return <RouterProvider router={router} />;
}
