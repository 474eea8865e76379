import { describe, expect, it } from 'vitest';
import { compareVersions, financeComponent, launcherAddress, parseVersion, tierOf, type TrainComponent } from './upgradeRules';

describe('version parse and compare', () => {
  it.each([
    ['0.1.5', [0, 1, 5]],
    ['v2.3.4', [2, 3, 4]],
    ['1.2.3-beta.1', [1, 2, 3]],
    ['1.2.3+build7', [1, 2, 3]],
    ['1.x.3', [1, 0, 3]],
    ['1.2', [1, 2, 0]],
    [undefined, [0, 0, 0]],
  ])('%s reads %j', (text, parts) => expect(parseVersion(text)).toEqual(parts));

  it.each([
    ['0.1.5', '0.1.10', -1],
    ['0.1.5', '0.1.5-beta', 0],
    ['1.0.0', '0.9.9', 1],
    ['2.0.0', '2.0.0+x', 0],
  ])('%s against %s is %i', (a, b, sign) => expect(compareVersions(a, b)).toBe(sign));
});

describe('tier', () => {
  const offer = (extra: Partial<TrainComponent> = {}): TrainComponent => ({ component: 'finance', version: '0.1.10', ...extra });
  it.each([
    ['newer offered, plain', offer(), '0.1.5', 'optional'],
    ['same version with a suffix hides', offer({ version: '0.1.5-beta' }), '0.1.5', null],
    ['running newer hides', offer(), '0.2.0', null],
    ['recommended', offer({ enforcement: 'recommended' }), '0.1.5', 'recommended'],
    ['forced by enforcement', offer({ enforcement: 'forced' }), '0.1.5', 'forced'],
    ['forced by a minimum above the running one', offer({ minVersion: '0.1.8', enforcement: 'optional' }), '0.1.5', 'forced'],
    ['a minimum met leaves it recommended', offer({ minVersion: '0.1.5', enforcement: 'recommended' }), '0.1.5', 'recommended'],
    ['forced but already up to date hides', offer({ enforcement: 'forced' }), '0.1.10', null],
    ['no running version, forced', offer({ enforcement: 'forced' }), null, 'forced'],
    ['no running version, recommended reads optional', offer({ enforcement: 'recommended', minVersion: '9.0.0' }), null, 'optional'],
  ])('%s', (_, component, running, tier) => expect(tierOf(component, running)).toBe(tier));

  it('takes the first finance component that is not the service', () => {
    const train = {
      train: 't',
      components: [
        { component: 'finance', componentType: 'service', version: '9.9.9' },
        { component: 'launcher', version: '5.0.0' },
        { component: 'finance', componentType: 'desktop', version: '0.2.0' },
        { component: 'finance', version: '0.3.0' },
      ],
    };
    expect(financeComponent(train)?.version).toBe('0.2.0');
    expect(financeComponent({ train: 't', components: [train.components[0]] })).toBeUndefined();
  });

  it('hands the launcher the product', () => {
    expect(launcherAddress()).toBe('tovrel-launcher://product/finance?action=upgrade');
  });
});
