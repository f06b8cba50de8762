// Entry point of the dictionary editor.
#include "editor/shell/zedraapp_ui.h"

wxIMPLEMENT_APP(ZedraApp);
