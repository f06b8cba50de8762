#pragma once
// The server's window side: its settings dialog and its four Tools entries.

/// Registers "Start zdServer", "Stop zdServer" and the two linked-mode entries as tools, and the
/// settings dialog that "Start server" shows. A second call while they are registered does
/// nothing.
void zRegisterServerTools();
/// Removes the four entries, last registered first.
void zUnregisterServerTools();
