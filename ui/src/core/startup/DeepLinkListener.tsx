import { useEffect, useRef } from 'react';
import { Outlet, useNavigate } from 'react-router';
import { startBusinessLinkIntake } from './businessLinkIntake';
import { startDeepLinkIntake } from './deepLinkIntake';

/** Every route sits under this, so links from outside are heard whether anyone is signed in or not. */
export function DeepLinkListener() {
  const navigate = useNavigate();
  // One intake for as long as this router lives: taking the host's queues again on every route
  // change would be pointless.
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  useEffect(() => startDeepLinkIntake((path) => void navigateRef.current(path, { replace: true })), []);
  // Business links open as tabs of the signed-in shell (or wait for it), never as a route of this router.
  useEffect(() => startBusinessLinkIntake(), []);
  return <Outlet />;
}
