#pragma once
// The toolkit's side of zCopyTextToClipboard: each program installs it once at start-up.

/// Makes the system clipboard (plain text) the writer of zCopyTextToClipboard.
void zInstallClipboardWriter();
