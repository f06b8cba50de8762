// Entry point of the corpus program.
#include "corpus/shell/corpusapp_ui.h"

wxIMPLEMENT_APP(CCorpusApp);
