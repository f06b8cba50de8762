// Entry point of the dictionary reader: the editor's application built with ZD_READER.
#include "editor/shell/zedraapp_ui.h"

wxIMPLEMENT_APP(ZedraApp);
