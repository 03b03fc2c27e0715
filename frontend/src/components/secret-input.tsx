// A field for a secret the user types or pastes (a key, a token, a sign-in callback): masked, kept out of the
// browser's own form memory, and handed to the form as its text changes.
import type { JSX } from 'preact';

type SecretInputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'type' | 'value' | 'onInput' | 'autocomplete' | 'autoComplete'> & {
  value: string;
  onValue: (next: string) => void;
};

export function SecretInput({ value, onValue, ...rest }: SecretInputProps) {
  return (
    <input
      {...rest}
      type="password"
      autocomplete="off"
      value={value}
      onInput={(event) => onValue((event.currentTarget as HTMLInputElement).value)}
    />
  );
}
