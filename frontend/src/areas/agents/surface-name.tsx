// A surface an agent is run from, by the product's name and the kind of program: "Codex command line".
import { ChangeText } from '../../components/operation-tracker';

const products: Record<string, string> = {
  codex: 'Codex',
  claude: 'Claude Code',
  qoder: 'Qoder',
  pi: 'Pi',
  dsh: 'DeepSeek Harness',
  opencode: 'OpenCode',
  hermes: 'Hermes',
};

export function SurfaceName({ surface }: { surface: string }) {
  const found = /^([a-z]+)_(cli|desktop)$/.exec(surface);
  const product = found ? products[found[1] as string] : undefined;
  if (!found || product === undefined) return <span data-supplied>{surface}</span>;
  return <ChangeText change={{ text: found[2] === 'cli' ? 'agents_surface_cli' : 'agents_surface_desktop', name: product }} />;
}
