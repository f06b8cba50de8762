#pragma once
// The online-publishing export's questions as windows: Yes/No boxes with No as the default, the
// masked password prompt, message boxes (logged in no-user-interaction mode) and the upload's
// modeless progress window.
class zcOnlineExportUI;

/// The program's window UI of the export run (one object for the program's life).
zcOnlineExportUI& zWindowOnlineExportUI();
