/*
 * Carries a document through opening and saving, with progress, logon prompts and font checks
 * handed to callbacks the caller supplies. Loading goes through a zcIO driver; the logon, repair,
 * additions and font report functions then work on the loaded document. The two driver saves take
 * the document's lock first and report through an out parameter how they got it, and zFinishSave
 * turns the driver's result into the document's dirty state. Null documents or drivers are turned
 * away at the start of each function, and no state is kept here between calls.
 */
#include "editor/shell/docstorage.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/labelsets.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {

/// Gives a hold taken with TryWriteLock or TryUpgradableLock back.
struct WriteHold
{
    // Null means there is nothing to give back, which is how it stays when the lock was refused or
    // the thread already held it. Pass the struct by reference only, since a copy would release
    // the same lock a second time.
    zcReadersWriterLock* pLock = nullptr;
    bool bUpgradable = false;
    ~WriteHold()
    {
        if (pLock)
            bUpgradable ? pLock->UpgradableUnlock() : pLock->WriteUnlock();
    }
};

/// Takes the write lock (or, with `upgradable`, the upgradable hold: readers go on, no one else
/// writes), waiting for another writer at most `waitMs`.
zeSaveLock TakeLock(zcDocument* doc, int waitMs, WriteHold& hold, bool upgradable = false)
{
    zcReadersWriterLock& lock = doc->GetLock();
    // The thread's own outer hold covers the work, so `hold` stays empty and its destructor leaves
    // that outer lock in place.
    if (lock.IsWriteLockedByCurrentThread())
        return zSAVELOCK_HELD;
    // The steady clock keeps the wait the same length when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (upgradable ? lock.TryUpgradableLock() : lock.TryWriteLock()) {
            hold.pLock = &lock;
            hold.bUpgradable = upgradable;
            return zSAVELOCK_TAKEN;
        }
        // The deadline is tested after the attempt, so a `waitMs` of 0 still tries once. With 25,
        // tries fall at roughly 0, 10, 20 and 30 ms, and the last one is followed by the refusal.
        if (std::chrono::steady_clock::now() >= until)
            return zSAVELOCK_REFUSED;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/// True while a process with this id exists (whoever owns it).
bool ProcessExists(long pid)
{
    // Signal 0 delivers nothing and only tests the id. Failure for lack of permission still means
    // the process is there, so ESRCH alone counts as gone. An id reused by an unrelated process
    // also counts as existing, which errs towards keeping a file.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

/// Empty, or begins as a native file (database header with the native application id) or as
/// the database engine's rollback journal.
bool HoldsOnlyOurKindOfData(const std::string& path, bool journal)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // 72 bytes reach just past the application id, which sits at offsets 68 to 71 of the database
    // header. A shorter file makes read() fail, but gcount() still tells how much arrived.
    unsigned char head[72] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const std::streamsize got = in.gcount();
    if (got == 0)
        return true;
    if (journal) {
        static const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        return got >= 8 && std::memcmp(head, kJournalMagic, 8) == 0;
    }
    // The 16 bytes compared are the 15 visible characters and the terminating zero, which is part
    // of the header. A non-empty file too short to hold the id is rejected.
    if (got < 72 || std::memcmp(head, "SQLite format 3", 16) != 0)
        return false;
    // The id is stored big-endian: bytes 00 00 01 02 give 258. The casts come before the shifts
    // because a byte of 0x80 or more, shifted by 24 as an int, would reach the sign bit.
    const unsigned long id = (unsigned long)head[68] << 24 | (unsigned long)head[69] << 16 |
                             (unsigned long)head[70] << 8 | head[71];
    return id == static_cast<unsigned long>(ZDDICT_APPLICATION_ID);
}

}  // namespace

// Deletes temporary save files whose process has ended and returns the paths really removed. A
// file must pass each test in turn: name pattern, dead process, ownership, then content. An empty
// `target` accepts leftovers of any document in the folder; otherwise it must equal, in UTF-8, the
// name parsed out of the temporary one.
std::vector<std::wstring> zRemoveSaveLeftovers(const std::wstring& folder, const std::wstring& target)
{
    namespace fs = std::filesystem;
    std::vector<std::wstring> removed;
    if (folder.empty())
        return removed;
    const std::string only = zToUTF8(target);
    const long self = static_cast<long>(::getpid());
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; the loop just
    // ends, and what was removed so far is still returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = zToUTF8(it->path().filename().wstring());
        std::string of;
        long pid = 0;
        if (!zParseZedraFileTempName(name, of, pid) || (!only.empty() && of != only))
            continue;
        // A save of this process may be under way; another live process may be saving too.
        if (pid == self || ProcessExists(pid))
            continue;
        const std::string path = zToUTF8(it->path().wstring());
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link fails the regular file test and
        // neither it nor its target is touched. Files belonging to another user stay too.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // The length test comes first because `name.size() - 8` would wrap around on a shorter
        // name.
        const bool journal = name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0;
        if (!HoldsOnlyOurKindOfData(path, journal))
            continue;
        if (::unlink(path.c_str()) == 0)
            removed.push_back(it->path().wstring());
    }
    return removed;
}

// Returns 1 once everything is loaded, 0 when OpenDatasource returned 0, and a negative value on
// failure, including a null `io`.
int zOpenAndLoad(zcIO* io, const std::wstring& datasource,
                 const std::function<void(int progress, const std::wstring& status)>& step)
{
    if (!io)
        return -1;
    int result = io->OpenDatasource(datasource);
    if (result == 0)
        return 0;
    // Events stay off for the whole load and come back in reverse order below. The return for 0
    // sits above this point so that the calls remain paired; a new exit further down must allow
    // them again, and `step` must not throw past them.
    zDTDEventsSuppress();
    zDocLoadEventsSuppress();
    if (result > 0) {
        int progress = 0;
        std::wstring status;
        result = io->LoadDictionary(progress, status);
        // A positive result means there is more to load. If LoadDictionary returns 5, 3, 0, `step`
        // runs twice and the 0 becomes 1; a negative result ends the loop and is passed on
        // unchanged.
        while (result > 0) {
            if (step)
                step(progress, status);
            result = io->LoadDictionary(progress, status);
        }
        if (result == 0)
            result = 1;
    }
    zDocLoadEventsAllow();
    zDTDEventsAllow();
    return result;
}

// A return of -1 can come from a refused lock or from bad arguments, so callers tell them apart by
// `lock`, which is zSAVELOCK_REFUSED only in the first case.
int zRunDriverSave(zcDocument* doc, zcIO* io, int ioFlags, int waitMs, zeSaveLock& lock)
{
    lock = zSAVELOCK_NONE;
    if (!doc || !io)
        return -1;
    std::vector<zcEntry*> none;
    // Network drivers save without any lock being taken here, and `lock` stays zSAVELOCK_NONE.
    if (ioFlags & IOFLAG_NETWORK)
        return io->Save(none);
    // The driver writes under the upgradable hold and takes the write lock for its marks.
    WriteHold hold;
    lock = TakeLock(doc, waitMs, hold, true);
    if (lock == zSAVELOCK_REFUSED)
        return -1;
    // The hold is released only after Save has returned, because `hold` is destroyed after the
    // return value is computed.
    return io->Save(none);
}

int zRunDriverSaveAs(zcDocument* doc, zcIO* io, const std::wstring& target, int waitMs, zeSaveLock& lock)
{
    lock = zSAVELOCK_NONE;
    if (!doc || !io)
        return -1;
    WriteHold hold;
    // Unlike zRunDriverSave, this takes the full write lock, so readers wait as well until SaveAs
    // is finished.
    lock = TakeLock(doc, waitMs, hold);
    if (lock == zSAVELOCK_REFUSED)
        return -1;
    // The driver is pointed at the document only once the lock is obtained; a refused save leaves
    // it as it was.
    io->SetDoc(doc);
    return io->SaveAs(target, nullptr);
}

// Call it with the outcome of a driver save. Success drops both the dirty mark and the record of
// deletions; failure keeps the deletions and makes sure the document counts as unsaved.
bool zFinishSave(zcDocument* doc, int result, int saveErrors)
{
    if (!doc)
        return false;
    if (zSaveIsDone(result, saveErrors)) {
        doc->ClearDirty();
        doc->ClearDeleted();
        return true;
    }
    if (!doc->IsDirty())
        doc->SetDirty();
    return false;
}

namespace {

// The section scripts' attribute, added to the section element when a document lacks it: the ID
// the scripts have in documents that were given them on open, or any free ID when that one is
// taken. The sections already in the document get an empty value.
void AddSectionScriptAttribute(zcDocument* doc, zcElement* section, const wchar_t* name, int id)
{
    // Makes repeated calls harmless: an attribute with this name is kept as it is, whatever its
    // ID.
    if (section->FindAttributeByName(name))
        return;
    zcAttribute* attr = AddElementAttribute(doc, section, name, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, id, 0,
                                            false, false);
    // Null means the wanted ID could not be used, so the attribute is created without asking for a
    // particular one.
    if (!attr) {
        zCreateAttribute(doc, section, name, ATTRDEF_IMPLIED, ATTR_LUASCRIPT);
        return;
    }
    // Only languages whose element is the section have to learn of the new attribute.
    if (zcDictionary* dict = doc->GetDictionary())
        for (int i = 0; i < dict->GetNumLanguages(); ++i)
            if (zcLanguage* language = dict->GetLanguage(i); language && language->GetElement() == section)
                language->AttributeAdded(attr);
}

}  // namespace

void zAddFixedDocumentAdditions(zcDocument* doc)
{
    if (!doc)
        return;
    zcDTD* structure = doc->GetDTD();
    if (zcElement* section = structure ? structure->GetElementByID(ELEMID_SECTION) : nullptr) {
        AddSectionScriptAttribute(doc, section, L"SearchScript", kSearchScriptAttributeID);
        AddSectionScriptAttribute(doc, section, L"ClickScript", kClickScriptAttributeID);
    }
    // A document that already has the special type keeps its own settings; the `true` in the next
    // lookup asks for it to be created.
    if (doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false))
        return;
    zcSpecialType* special = doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, true);
    if (!special)
        return;
    special->bInMemoryOnly = true;  // the user's file gets it only once the user changes it
    zcDTD* dtd = doc->GetDTD();
    zcElement* entry = dtd ? dtd->GetElementByID(ELEMID_ENTRY) : nullptr;
    // The description is added only if the entry element really has the attribute, so it never
    // refers to one the structure lacks.
    if (entry && entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN))
        special->aDesc.push_back(zcAttributeDesc(ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN));
}

// Returns whether the document may be opened; `loggedOn` is filled only when a logon succeeded
// here. It stays empty when no logon is needed, for instance with user management off, no active
// users or someone already logged on.
bool zAuthenticateDocument(zcDocument* doc, const std::wstring& user, const std::wstring& password,
                           const std::wstring& rememberedUser, bool unattended,
                           const std::function<bool(std::wstring& name, std::wstring& password)>& ask,
                           std::wstring& loggedOn)
{
    loggedOn.clear();
    if (!doc)
        return false;
    zcUserManager* users = doc->GetUserManager();
    if (!users || !users->IsEnabled() || users->GetNumActiveUsers() == 0 || users->GetCurrentUser())
        return true;
    // The remembered name only prefills the prompt; the silent attempt below is made with an
    // explicitly given `user` alone.
    std::wstring name = user.empty() ? rememberedUser : user;
    if (!user.empty() && users->Logon(user, password)) {
        loggedOn = user;
        return true;
    }
    // With nobody to ask, a failed or absent logon refuses the document, without consulting
    // GetAllowOpenWithoutLogon.
    if (unattended)
        return false;
    std::wstring pw;
    // Asks again after each wrong password, with no limit, until a logon works or `ask` returns
    // false. `name` keeps what was last typed. An empty `ask` skips the loop and leaves the
    // decision to the last line.
    while (ask) {
        pw.clear();
        if (!ask(name, pw)) {
            std::fill(pw.begin(), pw.end(), L'D');
            return users->GetAllowOpenWithoutLogon();
        }
        const bool ok = users->Logon(name, pw);
        // Overwrites the typed characters before branching, so success and retry are both covered.
        std::fill(pw.begin(), pw.end(), L'D');
        if (ok) {
            loggedOn = name;
            return true;
        }
    }
    return users->GetAllowOpenWithoutLogon();
}

// Returns the names of the elements it switched to right-to-left; an element without a name
// appears as an empty string.
std::vector<std::wstring> zRepairLegacyDirections(zcDocument* doc)
{
    std::vector<std::wstring> changed;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return changed;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* elem = dtd->GetElement(i);
        // An element without attributes must be skipped here, as the all-attributes test below
        // would otherwise hold for it trivially.
        if (!elem || elem->GetDirection() != 0 || elem->GetNumAttributes() == 0)
            continue;
        bool allRTL = true;
        // Stops at the first attribute that is missing or lacks the flag: with flags set, unset,
        // set, the third is not looked at and the element stays unchanged.
        for (unsigned a = 0; a < elem->GetNumAttributes() && allRTL; ++a)
            allRTL = elem->GetAttribute(a) && (elem->GetAttribute(a)->GetFlags() & ATTRFLAG_RTL);
        if (!allRTL)
            continue;
        elem->EnableFlags(ELEMENTFLAG_DIRECTION_RTL);
        changed.emplace_back(elem->GetName() ? elem->GetName() : L"");
    }
    return changed;
}

std::vector<std::wstring> zRepairAfterOpen(zcDocument* doc, bool withLabelSets)
{
    std::vector<std::wstring> warnings;
    if (!doc)
        return warnings;
    // Each changed element adds four entries, so two elements give eight warnings.
    for (const std::wstring& name : zRepairLegacyDirections(doc)) {
        warnings.push_back(L"Auto-setting RTL flag on legacy element IsRTL all-attributes-are-RTL case for element: " + name);
        warnings.push_back(L"Prior to v2018, elements were considered RTL if all attributes of the element were RTL.");
        warnings.push_back(L"Now, you have precise control over whether an element is RTL or LTR (or 'inherit') in "
                           L"the DTD editor.");
        warnings.push_back(L"If your document used the old system, please use 'Customise DTD' to select the direction "
                           L"settings for elements as desired.");
    }
    // The first call decides whether anything is reported; the second, with `true`, runs only when
    // it found something.
    if (zCheckStyles(doc, false)) {
        zCheckStyles(doc, true);
        warnings.push_back(L"Minor styles system inconsistencies automatically repaired.");
    }
    std::vector<std::wstring> labelSets;
    // The check is skipped entirely unless requested. Its detail lines go to the log, while the
    // caller gets a single summary warning.
    if (withLabelSets && zCheckLabelSets(doc, true, &labelSets)) {
        for (const std::wstring& line : labelSets)
            moLog(L"LabelSet: %ls", line.c_str());
        warnings.push_back(L"Warning: LabelSet inconsistencies automatically repaired.");
    }
    return warnings;
}

// Returns an empty string when no font is missing, so callers can test for that before showing
// anything.
std::wstring zMissingFontsReport(zcDocument* doc, const std::function<bool(const std::wstring&)>& installed)
{
    if (!doc || !installed)
        return std::wstring();
    // The set lists each font once and in sorted order, while `details` gets a line per style: two
    // styles using the same missing font give one name and two detail lines.
    std::set<std::wstring> missing;
    std::wstring details;
    for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s) {
        zcStyles* set = doc->GetStyleSet(s);
        for (unsigned i = 0; set && i < set->GetNumStyles(); ++i) {
            zcStyle* style = set->GetStyle(i);
            if (!style)
                continue;
            const std::wstring font = style->GetFont();
            if (font.empty() || installed(font))
                continue;
            missing.insert(font);
            details += font + L", Styleset:" + (set->GetName() ? set->GetName() : L"");
            // A style that is neither an attribute nor an element style is reported with just its
            // font and style set.
            if (auto* attr = dynamic_cast<zcStyleAttribute*>(style)) {
                details += L", " + g_LocEngine.FindTranslation("STYLE_ATTRIBUTE") + L":" +
                           (attr->pElement ? attr->pElement->GetName() : L"") + L"::" +
                           (attr->pAttribute && attr->pAttribute->GetName() ? attr->pAttribute->GetName() : L"");
            } else if (auto* elem = dynamic_cast<zcStyleElement*>(style)) {
                details += L", " + g_LocEngine.FindTranslation("GENERIC_ELEMENT") + L":" +
                           (elem->pElement ? elem->pElement->GetName() : L"");
            }
            details += L"\r\n";
        }
    }
    if (missing.empty())
        return std::wstring();
    std::wstring text = L"The following fonts used in the document are not present:\n\n";
    for (const std::wstring& f : missing)
        text += f + L"\n";
    text += L"\nFields using these fonts in the styles may display incorrectly in the Preview Area, but this is "
            L"otherwise harmless, and does not affect editing; if you need these fields to display correctly in the "
            L"Preview Area, install the fonts onto your system. (If the text displays incorrectly in the Tree View or "
            L"Attributes editing windows, then try select a different font under Tools/Options.)\n";
    return text + L"\r\n" + details;
}
