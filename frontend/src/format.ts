// Number formats shared by the areas.
import { approximate } from './client/json';

export function formatBytes(count: unknown): string {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = approximate(count);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? value : value.toFixed(1)} ${units[unit]}`;
}
