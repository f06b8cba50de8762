/*
 * Passes the CEDICT file filters and its own name to the shared import prompt.
 */
#include "editor/formats/cedictimporter_ui.h"

#include "editor/formats/importfile_ui.h"

bool SelectDataSource_CEDICT(std::wstring& path)
{
    return zAskFileToImport("UTF8 files (*.u8)|*.u8|All files (*.*)|*.*", path, "SelectDataSource_CEDICT");
}
