// Settings: the page's language and theme, and the diagnostic log.

// The area's texts, joined to the page's tables before any of its views is drawn.
import '../../messages/settings';
import { type PageSettings, type Theme } from '../../page-settings';
import { type Language, t } from '../../texts';
import { CardHeading, Fact } from '../../components/common';
import { DiagnosticsSection } from '../diagnostics';
import { CliSection } from './cli';
import { ListenerSection } from './listener';
import { StorageSection } from './storage';
import { UpdatesSection } from './updates';
import { WorkerSection } from './worker';

const languages: readonly Language[] = ['en', 'zh'];
const themes: readonly Theme[] = ['system', 'light', 'dark'];

export function SettingsArea(props: { settings: PageSettings; change: (settings: PageSettings) => void }) {
  const { settings, change } = props;
  return (
    <div class="area" data-area="settings">
      <h1>{t('settings_heading')}</h1>
      <section id="appearance" class="card">
        <CardHeading text={t('appearance_heading')} />
        <dl>
          <Fact term={t('language')} name="language">
            <select
              id="language"
              value={settings.language}
              onChange={(event) =>
                change({ ...settings, language: (event.currentTarget as HTMLSelectElement).value as Language })
              }
            >
              {languages.map((language) => (
                <option key={language} value={language}>
                  {t(language === 'en' ? 'language_en' : 'language_zh')}
                </option>
              ))}
            </select>
          </Fact>
          <Fact term={t('theme')} name="theme">
            <select
              id="theme"
              value={settings.theme}
              onChange={(event) => change({ ...settings, theme: (event.currentTarget as HTMLSelectElement).value as Theme })}
            >
              {themes.map((theme) => (
                <option key={theme} value={theme}>
                  {t(`theme_${theme}`)}
                </option>
              ))}
            </select>
          </Fact>
        </dl>
      </section>
      <UpdatesSection />
      <ListenerSection />
      <WorkerSection />
      <CliSection />
      <StorageSection />
      <DiagnosticsSection />
    </div>
  );
}
