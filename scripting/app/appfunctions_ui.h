#pragma once
// Script forms of the editor's window functions (decl/ui_application.pkg): the frame's script
// commands, a script in the preview, the event loop and the stress tester's queue. The popup and
// the bitmap list are every program's (scripting/windows). GUI thread only.
//
// Contract: a refusal throws std::runtime_error with its reason (raised as "<function>: ...").
// Processing events (zScriptFakeIdleProcessMessageLoop, zScriptExecJavascript) is refused in a
// script stored in a document and in a run that may only read, where the user could otherwise
// close the document under the running script.
#include <string>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "Shared/messages/popup_ui.h"
#include "scripting/windows/popupfunctions_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/frameinterface.h"

class wxWindow;

/// "export_entry.treexml" runs the frame's export of the selected entry as an XML tree and
/// returns true; any other command (the comparison is exact), no frame, or the reader: false.
bool zScriptDoCommand(const std::wstring& command);

/// Runs the script in the preview of the selected section window and waits for its result (at
/// most 5 seconds, handling events meanwhile); "" without a frame, section window or preview,
/// when the page gives no result, or on time-out.
std::wstring zScriptExecJavascript(const std::wstring& script);

/// zFakeIdleProcessMessageLoop, refused where events may not be processed (see above).
void zScriptFakeIdleProcessMessageLoop(unsigned ms);

/// zStressTests_AddProgrammedAction with the tick as milliseconds.
void zScriptStressTestsAddProgrammedAction(unsigned tick, const std::wstring& action, const std::wstring& parameter);
