/*
 * Turns a document's rulers into the bytes of one document block and back, and fills gaps with
 * default rulers. The document must be set first, because section counts, languages and the block
 * all come from it. Loading empties the list, parses the block or builds defaults, adds a ruler to
 * each section without one, and then compares the list's bytes with the stored ones to tell
 * whether storing is needed. The list writer and reader hand each ruler to its own writer and
 * reader on the same stream, so both sides must keep the same field order.
 */
#include "editor/statistics/rulers.h"

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source file.
const wchar_t* const kRulersBlockName = L"Ruler tool";

namespace
{

// Shared by the list header and each ruler, so raising it changes both formats at once.
constexpr int32_t kVersion = 1;
// The fewest bytes a letter (text count, percentage, variant count), a variant (its count) and a
// ruler (its version) can take: a count larger than the bytes left allow is damage.
constexpr int64_t kMinLetterBytes = 12;
constexpr int64_t kMinVariantBytes = 4;
constexpr int64_t kMinRulerBytes = 4;

// Extra written forms of the default rulers' letters, after the lower- and upper-case letter.
struct zsDefaultVariants
{
    wchar_t letter;
    const wchar_t* variants;  // one character per variant
};
// Each character here fits one wchar_t, which lets AddDefaultRuler step through a string unit by
// unit and make one variant of each.
constexpr zsDefaultVariants kDefaultVariants[] = {
    {L'A', L"\u00E0\u00C0\u00E1\u00C1\u00E4\u00C4\u00E2\u00C2"},
    {L'D', L"\u1E12\u1E13"},
    {L'E', L"\u00EA\u00CA\u00E9\u00C9\u00EB\u00CB\u00E8\u00C8"},
    {L'I', L"\u00EF\u00CF\u00EE\u00CE\u00EC\u00CC\u00ED\u00CD"},
    {L'L', L"\u1E3C\u1E3D"},
    {L'N', L"\u1E44\u1E45\u1E4A\u1E4B"},
    {L'O', L"\u00F4\u00D4\u00F3\u00D3\u00F2\u00D2\u00F6\u00D6"},
    {L'S', L"\u0161\u0160"},
    {L'T', L"\u1E70\u1E71"},
    {L'U', L"\u00FC\u00DC\u00FB\u00DB\u00F9\u00D9\u00FA\u00DA"},
};

// A count read from the stream that fits the bytes left at minBytes each (any count fits a
// stream that cannot tell its size: the loops then stop at the first short read).
bool Fits(const zcInStream& in, int32_t count, int64_t minBytes)
{
    const int64_t left = in.Remaining();
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. With
    // 100 bytes left and 12 per letter, 100 / 12 gives 8, so a count of 9 is refused.
    return left < 0 || count <= left / minBytes;
}

// Gives null without a document or dictionary and for an index out of range, so a ruler may carry
// -1 or the index of a section that is gone.
zcLanguage* SectionLanguage(zcDocument* doc, int section)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict || section < 0 || section >= dict->GetNumSections())
        return nullptr;
    return dict->GetLanguage(section);
}

int NumSections(zcDocument* doc)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    return dict ? dict->GetNumSections() : 0;
}

}  // namespace

const zGUID& zRulersBlockID()
{
    static const zGUID id = zStringToGUID(std::wstring_view(L"{5943F2AE-4219-46E5-822A-DECCBA368DE7}"));
    return id;
}

// ---- zcRuler ----------------------------------------------------------------------------------

zcRuler::zcRuler(zcDocument* doc, int section) : m_pDoc(doc)
{
    SetSection(section);
}

void zcRuler::SetSection(int section)
{
    // The index is kept even when the lookup below finds no language, so writing the ruler again
    // preserves it.
    m_nSection = section;
    m_pLanguage = SectionLanguage(m_pDoc, section);
}

void zcRuler::WriteBlock(zcOutStream& out) const
{
    Str_WriteInt32(out, kVersion);
    Str_WriteString(out, m_sName);
    Str_WriteInt32(out, m_nSection);
    Str_WriteInt32(out, (int32_t)m_aLetters.size());
    for (const zsRulerLetter& letter : m_aLetters) {
        Str_WriteString(out, letter.m_sLetter);
        Str_WriteFloat(out, letter.m_fPercent);
        Str_WriteInt32(out, (int32_t)letter.m_aVariants.size());
        for (const std::wstring& v : letter.m_aVariants)
            Str_WriteString(out, v);
    }
}

// Parses into locals in the order WriteBlock uses and touches the members only once everything has
// been read. After OtherVersion the stream stands just behind the version number, so the caller
// can't find the next ruler.
zeRulerRead zcRuler::ReadBlock(zcInStream& in)
{
    const int32_t version = Str_ReadInt32(in);
    if (in.Fail())
        return zeRulerRead::Damaged;
    if (version != kVersion)
        return zeRulerRead::OtherVersion;
    std::wstring name;
    Str_ReadString(in, name);
    const int32_t section = Str_ReadInt32(in);
    const int32_t letters = Str_ReadInt32(in);
    if (in.Fail() || !Fits(in, letters, kMinLetterBytes))
        return zeRulerRead::Damaged;
    std::vector<zsRulerLetter> read;
    for (int32_t i = 0; i < letters && !in.Fail(); ++i) {
        zsRulerLetter letter;
        Str_ReadString(in, letter.m_sLetter);
        letter.m_fPercent = Str_ReadFloat(in);
        const int32_t variants = Str_ReadInt32(in);
        if (in.Fail() || !Fits(in, variants, kMinVariantBytes))
            return zeRulerRead::Damaged;
        for (int32_t v = 0; v < variants && !in.Fail(); ++v)
            letter.m_aVariants.push_back(Str_ReadString(in));
        read.push_back(std::move(letter));
    }
    // A short read in the last variant ends the loops without returning, so it is caught here,
    // before the incomplete letter can reach the members.
    if (in.Fail())
        return zeRulerRead::Damaged;
    m_sName = std::move(name);
    // Goes through SetSection rather than assigning the index, so that the language pointer
    // matches the section just read.
    SetSection(section);
    m_aLetters = std::move(read);
    moLog("zcRuler::ReadBlock: \"%s\", section %d, %d letters", zToUTF8(m_sName).c_str(), (int)m_nSection,
          (int)m_aLetters.size());
    return zeRulerRead::Ok;
}

// ---- zcRulers ---------------------------------------------------------------------------------

void zcRulers::InitDefaultRulers()
{
    moLog("zcRulers::InitDefaultRulers");
    for (int i = 0; i < NumSections(m_pDoc); ++i)
        AddDefaultRuler(i);
}

void zcRulers::AddDefaultRuler(int section)
{
    auto ruler = std::make_unique<zcRuler>(m_pDoc, section);
    const wchar_t* name = ruler->m_pLanguage ? ruler->m_pLanguage->GetAttributeSByID(ATTRID_SECTION_NAME) : nullptr;
    // A std::wstring must not be assigned a null pointer, so a missing language or name becomes an
    // empty name.
    ruler->m_sName = name ? name : L"";
    for (wchar_t upper = L'A'; upper <= L'Z'; ++upper) {
        zsRulerLetter letter;
        letter.m_sLetter = std::wstring(1, upper);
        letter.m_aVariants = {std::wstring(1, (wchar_t)(upper - L'A' + L'a')), std::wstring(1, upper)};
        // Letters absent from the table keep just their two plain forms. D ends with four
        // variants: d, D and the two from its row; A ends with ten.
        for (const zsDefaultVariants& extra : kDefaultVariants)
            if (extra.letter == upper)
                for (const wchar_t* c = extra.variants; *c; ++c)
                    letter.m_aVariants.emplace_back(1, *c);
        ruler->m_aLetters.push_back(std::move(letter));
    }
    m_aRulers.push_back(std::move(ruler));
}

void zcRulers::CheckRulersValidity()
{
    moLog("zcRulers::CheckRulersValidity");
    // Sections are tested one by one, so a document with rulers for sections 0 and 2 out of three
    // gains one for section 1, placed at the end of the list.
    for (int i = 0; i < NumSections(m_pDoc); ++i)
        if (GetNumRulersOfLanguage(i) == 0)
            AddDefaultRuler(i);
}

unsigned zcRulers::GetNumRulersOfLanguage(int section) const
{
    unsigned n = 0;
    for (const auto& r : m_aRulers)
        if (r->m_nSection == section)
            ++n;
    return n;
}

zcRuler* zcRulers::GetNthRulerOfLanguage(int section, int n) const
{
    if (n < 0)
        return nullptr;
    for (const auto& r : m_aRulers)
        if (r->m_nSection == section && n-- == 0)
            return r.get();
    return nullptr;
}

long long zcRulers::WriteBlock(zcOutStream& out) const
{
    Str_WriteInt32(out, kVersion);
    Str_WriteBool(out, true);
    Str_WriteInt32(out, (int32_t)m_aRulers.size());
    // List order is what GetNthRulerOfLanguage counts by, so writing in that order keeps each
    // ruler's ordinal after a reload.
    for (const auto& r : m_aRulers)
        r->WriteBlock(out);
    return out.TellO();
}

zeRulerRead zcRulers::ReadBlock(zcInStream& in)
{
    const int32_t version = Str_ReadInt32(in);
    if (in.Fail()) {
        moLog("zcRulers::ReadBlock: the ruler block is damaged (too short); no rulers read");
        return zeRulerRead::Damaged;
    }
    if (version != kVersion) {
        moLog("zcRulers::ReadBlock: ruler list version %d is not known; no rulers read", (int)version);
        return zeRulerRead::OtherVersion;
    }
    Str_ReadBool(in);
    const int32_t count = Str_ReadInt32(in);
    if (in.Fail() || !Fits(in, count, kMinRulerBytes)) {
        moLog("zcRulers::ReadBlock: the ruler block is damaged (ruler count %d); no rulers read", (int)count);
        return zeRulerRead::Damaged;
    }
    // Rulers gather here first, so damage found in a later one discards them all and leaves
    // m_aRulers as it was.
    std::vector<std::unique_ptr<zcRuler>> read;
    for (int32_t i = 0; i < count; ++i) {
        // The section -1 is a placeholder until ReadBlock sets the stored one; the document is
        // needed for its language lookup.
        auto ruler = std::make_unique<zcRuler>(m_pDoc, -1);
        const zeRulerRead result = ruler->ReadBlock(in);
        if (result == zeRulerRead::Damaged) {
            moLog("zcRulers::ReadBlock: the ruler block is damaged (ruler %d of %d); no rulers read", (int)i + 1,
                  (int)count);
            return zeRulerRead::Damaged;
        }
        if (result == zeRulerRead::OtherVersion) {
            moLog("zcRulers::ReadBlock: ruler %d of %d has a version that is not known; the %d before it are kept",
                  (int)i + 1, (int)count, (int)i);
            break;
        }
        read.push_back(std::move(ruler));
    }
    for (auto& r : read)
        m_aRulers.push_back(std::move(r));
    // Moving the pointers out leaves the vector's size unchanged, so it still tells how many
    // rulers were read; fewer than count means the loop stopped at an unknown version.
    return read.size() == (size_t)count ? zeRulerRead::Ok : zeRulerRead::OtherVersion;
}

bool zcRulers::LoadFromDocument()
{
    m_aRulers.clear();
    const zcBlock* block = m_pDoc ? m_pDoc->GetBlockByID(zRulersBlockID(), 0) : nullptr;
    std::string stored;
    if (block && block->GetSize() > 0) {
        stored.assign(static_cast<const char*>(block->GetData()), block->GetSize());
        zcMemoryViewInStream in(stored.data(), stored.size());
        // The result can be ignored: a damaged block leaves the list empty, and
        // CheckRulersValidity then supplies the defaults.
        ReadBlock(in);
    } else {
        InitDefaultRulers();
    }
    CheckRulersValidity();
    // Without a stored block this compares against an empty string, and the written list always
    // has at least its header, so the answer is true.
    return ToBlockBytes() != stored;
}

std::string zcRulers::ToBlockBytes() const
{
    zcMemoryOutStream out;
    WriteBlock(out);
    return out.TakeData();
}

void zcRulers::StoreInDocument(bool markChanged) const
{
    if (!m_pDoc)
        return;
    const std::string bytes = ToBlockBytes();
    m_pDoc->SetBlock(zRulersBlockID(), 0, kRulersBlockName, bytes.data(), (unsigned)bytes.size());
    m_pDoc->m_bPluginsChanged = true;  // a database keeps the blocks with its plug-in data
    // With markChanged false the block and the plug-in flag are still set; only the call to
    // SetDirty is left out.
    if (markChanged)
        m_pDoc->SetDirty();
}
