// What the shell defines around each of its scripts: the values it reads from its own command table.
declare const shellParameters: unknown;
