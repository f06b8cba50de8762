#pragma once
// The toolkit's side of zCopyTextToClipboard and zCopyTextFromClipboard: each program installs
// them once at start-up.

/// Makes the system clipboard (plain text) the writer of zCopyTextToClipboard.
void zInstallClipboardWriter();

/// Makes the system clipboard (plain text) the reader of zCopyTextFromClipboard.
void zInstallClipboardReader();
