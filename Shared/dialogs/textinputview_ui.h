#pragma once
// Installs the text-input dialog as the answer to the core's text-input view (zcViewTextInput).

/// After this, zcViewTextInput::DoGetData shows the text-input dialog (no parent).
void zInstallTextInputView();
