#pragma once
// Script forms of the program's window functions (decl/ui_application.pkg): the HTML popup, the
// bitmap list, the frame's script commands, a script in the preview, the event loop and the
// stress tester's queue. GUI thread only.
//
// Contract: a refusal throws std::runtime_error with its reason (raised as "<function>: ...").
// Processing events (zScriptFakeIdleProcessMessageLoop, zScriptExecJavascript) is refused in a
// script stored in a document and in a run that may only read, where the user could otherwise
// close the document under the running script.
#include <string>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "Shared/messages/popup_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/frameinterface.h"

class wxWindow;

/// The popup with the page (an existing popup only gets the title and the page).
void zScriptHTMLPopup(wxWindow* parent, const std::wstring& title, const std::wstring& html, int x, int y, int width,
                      int height);

/// Bitmap n of the list (from 1); the null bitmap for 0 and for a number beyond the list.
wxBitmap zScriptGetBitmap(unsigned n);
/// Appends the PNG file to the list and returns its number. A name not ending in ".png" or a
/// file that does not decode as PNG adds nothing (logged); the number it would have had is
/// returned.
int zScriptLoadBitmap(const std::wstring& file);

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
