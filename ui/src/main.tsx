import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { App } from './App';
import { BootScreen } from './core/i18n/BootScreen';
import { initI18n } from './core/i18n/i18n';
import { SavePasswordPrompt } from './core/login/SavePasswordPrompt';
import { ThemeProvider } from './shell/theme/ThemeProvider';
import { initTheme } from './shell/theme/initTheme';
import './index.css';

// Colours first, so not even the loading screen flashes in the wrong theme.
initTheme();
const root = createRoot(document.getElementById('root')!);
root.render(<BootScreen />);

// Every namespace is in before the first real render; a file that fails to load only empties its
// namespace, so this never rejects on a missing text.
void initI18n().then((i18n) => {
  // The start-up timings read this mark: the custom scheme the desktop program serves from leaves no
  // resource timings behind for the locale files.
  performance.mark('tovrel:texts loaded');
  root.render(
    <StrictMode>
      <I18nextProvider i18n={i18n}>
        <ThemeProvider>
          <App />
          <SavePasswordPrompt />
        </ThemeProvider>
      </I18nextProvider>
    </StrictMode>,
  );
});
