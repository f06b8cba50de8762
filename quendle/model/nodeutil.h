// Small text helpers shared by the data model's sources (not part of the public surface).
#pragma once

#include <string>
#include <vector>

class zcNode;
class zcDocument;

namespace zdmodel {
// Copies the text into one of eight per-thread buffers and returns it.
const wchar_t* RotatingBuffer(const std::wstring& s);
// The current local time as a stamp's text ("YYYY-MM-DD hh:mm:ss"), made once per second on
// each thread; valid until the thread's next call.
const std::wstring& NowStampText();
// Stamps an entry's date-changed attributes with the current time (bDate) and its
// user-changed attributes with the ID of the user acting on this thread in doc (bUser; left
// alone without one). Nothing while g_bAdminNoUpdateTimestamps is set.
void StampChanged(zcNode* entry, zcDocument* doc, bool bDate, bool bUser);
}  // namespace zdmodel
