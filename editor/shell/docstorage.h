#pragma once
// The window-free core of opening and saving: running a driver's open-and-load loop, running its
// save under the document's write lock, and the fixed additions every opened document gets.
#include <functional>
#include <string>
#include <vector>

class zcDocument;
class zcIO;

/// Opens `datasource` with `io` (attached to its document; the caller holds the document's write
/// lock) and calls LoadDictionary while it asks to go on, with the core library's structure and
/// load events held back meanwhile. `step` (may be empty) gets each load step's progress (0..100)
/// and status text. Returns 0 when the open was cancelled, < 0 when the open or the load failed,
/// > 0 when the document is loaded. Errors stay on the driver's load-error list.
int zOpenAndLoad(zcIO* io, const std::wstring& datasource,
                 const std::function<void(int progress, const std::wstring& status)>& step);

/// How a save got on with the document's write lock.
enum zeSaveLock {
    zSAVELOCK_NONE,      ///< a multi-user driver saves without it
    zSAVELOCK_TAKEN,     ///< taken for the save (the upgradable hold for Save) and given back
    zSAVELOCK_HELD,      ///< this thread already held it; the save ran inside that hold
    zSAVELOCK_REFUSED,   ///< another writer kept it for the whole wait; nothing was written
};

/// Runs the driver's Save of every changed entry. A driver type with the multi-user flag saves
/// without the lock; otherwise the document's upgradable hold is taken (other threads go on
/// reading, none writes), waiting at most `waitMs` for another writer; the driver takes the write
/// lock itself while it changes the document. Returns the driver's result (-1 when refused,
/// `lock` telling why).
int zRunDriverSave(zcDocument* doc, zcIO* io, int ioFlags, int waitMs, zeSaveLock& lock);

/// Runs a new driver's SaveAs of `doc` to `target` under the write lock (same wait). The driver
/// gets the document with SetDoc first. Returns its result (-1 when refused).
int zRunDriverSaveAs(zcDocument* doc, zcIO* io, const std::wstring& target, int waitMs, zeSaveLock& lock);

/// Whether a driver's save counts as done: it returned >= 0 and reported no save error.
inline bool zSaveIsDone(int result, int saveErrors)
{
    return result >= 0 && saveErrors == 0;
}

/// A save counts as done only when the driver returned >= 0 and reported no save error; then
/// the document's dirty state and deleted-entries record are cleared. Otherwise the document
/// stays dirty (it is marked dirty when it was not). Returns whether it was done.
bool zFinishSave(zcDocument* doc, int result, int saveErrors);

/// Removes what native-file saves killed midway left in `folder`: files named as those saves name
/// their temporary files (zZedraFileTempPath), whose writing process has ended, that this user
/// owns and that hold nothing or the start of a native file (or of its journal). With `target`
/// (a file name without folder) only that file's leftovers go. Anything else stays, whatever its
/// name. Returns the paths removed.
std::vector<std::wstring> zRemoveSaveLeftovers(const std::wstring& folder,
                                               const std::wstring& target = std::wstring());

/// IDs the section scripts' attributes get when an opened document lacks them.
inline constexpr int kSearchScriptAttributeID = 9000;
inline constexpr int kClickScriptAttributeID = 9001;

/// What every opened document gets: on the section element, the implied script attributes
/// "SearchScript" and "ClickScript" when it has no attribute of that name (the sections get an
/// empty value; the next save writes them with the structure); and the lemma-sign special type
/// (pointed at attribute 1 of element 4 when both exist) when it has none. The special type
/// stays in memory: a save does not write it into the user's file unless the user changes it.
/// Neither marks the document changed. Calling it again changes nothing.
void zAddFixedDocumentAdditions(zcDocument* doc);

/// The log-on step after a document was loaded. True without asking when the document has no
/// user management, no active account, or a logged-on user. Otherwise the given name and
/// password are tried; then, unless `unattended`, `ask` is called (with the last name tried) until
/// a log-on succeeds or it returns false, in which case the document's "open without log-on"
/// permission decides. Unattended, only the given credentials count: there is no fallback user.
/// `loggedOn` receives the name that logged on (empty when none did).
bool zAuthenticateDocument(zcDocument* doc, const std::wstring& user, const std::wstring& password,
                           const std::wstring& rememberedUser, bool unattended,
                           const std::function<bool(std::wstring& name, std::wstring& password)>& ask,
                           std::wstring& loggedOn);

/// Documents from before per-element directions: an element whose direction is "inherit" and
/// whose attributes (at least one) are all right-to-left becomes a right-to-left element.
/// Returns the names of the elements changed.
std::vector<std::wstring> zRepairLegacyDirections(zcDocument* doc);

/// The repairs every opened document gets after its open script: legacy directions
/// (zRepairLegacyDirections), the style sets (zCheckStyles) and, `withLabelSets` (the editor, not
/// the reader), the label sets (zCheckLabelSets; each problem goes to the log). Returns the
/// warnings to show, in order; none when nothing needed repair.
std::vector<std::wstring> zRepairAfterOpen(zcDocument* doc, bool withLabelSets);

/// The missing-font report of a document: nothing when every font its styles name is
/// installed (`installed` answers for one family name); otherwise the text that lists the missing
/// fonts and, per style that uses one, "font, Styleset:<set>, <element or element::attribute>".
std::wstring zMissingFontsReport(zcDocument* doc, const std::function<bool(const std::wstring&)>& installed);
