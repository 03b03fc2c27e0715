// What the window shell puts into every page before it loads: the command road and the window's plug-ins.

export interface TextAnswer {
  ok: boolean;
  text: string;
}

export interface NorvaneBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  invokeText(command: string, argumentsText?: string): Promise<TextAnswer>;
  emit(event: string, payload: unknown): void;
  // Hands the shell the question its close button asks (see below); taken once, false when refused.
  provideLeaveQuestion?(provider: () => LeaveQuestionText | null): boolean;
}

// The question to ask before unsaved work is left, in the page's language.
export interface LeaveQuestionText {
  title: string;
  message: string;
  stay: string;
  leave: string;
}

export interface NorvanePlugins {
  writeText(text: string): Promise<unknown>;
  startDragging(): Promise<unknown>;
  setTheme(theme: string): Promise<unknown>;
}

declare global {
  interface Window {
    __NORVANE__?: NorvaneBridge;
    __NORVANE_PLUGINS__?: NorvanePlugins;
    // What the window's close button asks the page: the question to ask before unsaved work is left, in
    // the page's language, or null when there is none. The shell's script defines it.
    readonly __NORVANE_LEAVE_QUESTION__?: () => LeaveQuestionText | null;
  }
}

export const bridge = (): NorvaneBridge | undefined => window.__NORVANE__;
export const plugins = (): NorvanePlugins | undefined => window.__NORVANE_PLUGINS__;
