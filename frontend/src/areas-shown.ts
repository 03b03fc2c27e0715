// Whether the page shows its areas now, rather than the start-up screen in their place: what a move sets
// going ahead for an area (its first read) is only worth starting when the area is then drawn.
let shown = false;

export const areasShownNow = (): boolean => shown;

export function noteAreasShown(value: boolean): void {
  shown = value;
}
