#include "Shared/sorts/welshsort.h"

#include "quendle/sort/sortregistry.h"

#include <cassert>
#include <vector>

const zGUID zWELSH_SORT_GUID = zStringToGUID(L"{16E5070A-A0DD-4D16-90E9-ADE5980CC1F7}");

namespace {

struct SLetter {
    const wchar_t* letter;   // lower-case form; two characters for a digraph
    const wchar_t* members;  // upper/lower pairs of single letters (empty for a digraph)
};

const SLetter kAlphabet[] = {
    {L"a", L"AaÂâÁáÀàÄä"}, {L"b", L"Bb"}, {L"c", L"Cc"}, {L"ch", L""}, {L"d", L"Dd"}, {L"dd", L""},
    {L"e", L"EeÊêÉéÈèËë"}, {L"f", L"Ff"}, {L"ff", L""}, {L"g", L"Gg"}, {L"ng", L""}, {L"h", L"Hh"},
    {L"i", L"IiÎîÍíÌìÏï"}, {L"j", L"Jj"}, {L"k", L"Kk"}, {L"l", L"Ll"}, {L"ll", L""}, {L"m", L"Mm"},
    {L"n", L"Nn"}, {L"o", L"OoÔôÓóÒòÖö"}, {L"p", L"Pp"}, {L"ph", L""}, {L"q", L"Qq"}, {L"r", L"Rr"},
    {L"rh", L""}, {L"s", L"Ss"}, {L"t", L"Tt"}, {L"th", L""}, {L"u", L"UuÛûÚúÙùÜü"}, {L"v", L"Vv"},
    {L"w", L"WwŴŵẂẃẀẁẄẅ"}, {L"x", L"Xx"}, {L"y", L"YyŶŷÝýỲỳŸÿ"}, {L"z", L"Zz"},
};

}  // namespace

CWelshSort::~CWelshSort() = default;

char32_t CWelshSort::GetNextPrivateChar()
{
    assert(m_lPrivatechar > 0x100000 && m_lPrivatechar < 0x10FFFD);
    return static_cast<char32_t>(++m_lPrivatechar);
}

int CWelshSort::InitializeSort(const void*, unsigned)
{
    using Level = zcSortTable::SSortTable;
    Level primary(L"Primary sort order - Basic underlying alphabetic characters (ignoring diacritics and case)");
    Level secondary(L"Secondary sort order - Basic underlying alphabetic characters (ignoring diacritics and case)");
    Level punctuation(L"Punctuation");
    Level caseLevel(L"Case comparison");
    secondary.InsertCharacter(0, L"+", {});
    punctuation.InsertCharacter(0, L"+", {});
    punctuation.InsertCharacter(1, L"-", {L"-"});
    punctuation.InsertCharacter(2, L"'", {L"'"});
    caseLevel.InsertCharacter(0, L"+", {});
    caseLevel.InsertCharacter(1, L"L", {});
    caseLevel.InsertCharacter(2, L"U", {});

    m_SortTable.Clear();
    m_mapDigraphs.clear();
    m_lPrivatechar = 0x100001;
    for (const SLetter& l : kAlphabet) {
        std::vector<std::wstring> members;
        std::wstring representative;
        const std::wstring letter = l.letter;
        if (letter.size() == 2) {
            std::wstring capital = letter;
            capital[0] = static_cast<wchar_t>(capital[0] - L'a' + L'A');
            const char32_t upper = GetNextPrivateChar();
            const char32_t lower = GetNextPrivateChar();
            m_mapDigraphs[capital] = upper;
            m_mapDigraphs[letter] = lower;
            members = {std::wstring(1, static_cast<wchar_t>(upper)), std::wstring(1, static_cast<wchar_t>(lower))};
            representative = members[1];
        } else {
            for (const wchar_t* p = l.members; *p; ++p)
                members.emplace_back(1, *p);
            representative = letter;
        }
        primary.InsertCharacter(primary.GetNumEntries(), representative, members);
        for (size_t i = 2; i + 1 < members.size(); i += 2)
            secondary.InsertCharacter(secondary.GetNumEntries(), members[i + 1], {members[i], members[i + 1]});
        for (size_t i = 0; i < members.size(); ++i)
            caseLevel.AddCharacterForm(members[i], i % 2 == 0 ? 2 : 1);
    }
    m_SortTable.AddTable(primary);
    m_SortTable.AddTable(secondary);
    m_SortTable.AddTable(punctuation);
    m_SortTable.AddTable(caseLevel);
    return 0;
}

std::wstring CWelshSort::Substitute(const wchar_t* text) const
{
    std::wstring s = text ? text : L"";
    for (const auto& [form, sub] : m_mapDigraphs) {
        size_t pos = 0;
        while ((pos = s.find(form, pos)) != std::wstring::npos) {
            s.replace(pos, form.size(), 1, static_cast<wchar_t>(sub));
            ++pos;
        }
    }
    return s;
}

int CWelshSort::Cmp(const wchar_t* a, const wchar_t* b)
{
    const std::wstring x = Substitute(a);
    const std::wstring y = Substitute(b);
    return m_SortTable.Cmp(x.c_str(), y.c_str());
}

namespace {
zcSort* CreateWelshSort() { return new CWelshSort(); }
}  // namespace

bool zRegisterWelshSort()
{
    return g_pSortRegistry &&
           g_pSortRegistry->RegisterSortPlugin(zWELSH_SORT_GUID, L"Welsh Digraph Sort", L"Welsh digraph sorting",
                                               &CreateWelshSort);
}

bool zUnregisterWelshSort()
{
    return g_pSortRegistry && g_pSortRegistry->UnregisterSortPlugin(zWELSH_SORT_GUID);
}
