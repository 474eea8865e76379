import { describe, expect, it } from 'vitest';
import { displayNameOf, initialOf } from './displayName';

describe('display name and initial', () => {
  it.each([
    { profile: { displayName: '  王会计 ' }, claims: { username: 'wang' }, name: '王会计', initial: '王' },
    { profile: { displayName: '  ' }, claims: { username: 'lisa' }, name: 'lisa', initial: 'L' },
    { profile: { email: 'amy@x.com' }, claims: { email: 'bob@x.com' }, name: 'amy', initial: 'A' },
    { profile: null, claims: { email: 'bob@x.com' }, name: 'bob', initial: 'B' },
    { profile: { email: '@x.com' }, claims: { email: 'bob@x.com' }, name: 'bob', initial: 'B' },
    { profile: null, claims: null, name: '用户', initial: '用' },
    { profile: { displayName: '𠮷田' }, claims: null, name: '𠮷田', initial: '𠮷' },
  ])('$name', ({ profile, claims, name, initial }) => {
    const shown = displayNameOf(profile, claims);
    expect(shown).toBe(name);
    expect(initialOf(shown)).toBe(initial);
  });
});
