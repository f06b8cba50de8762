/*
 * Builds the tag pattern for a query from a term's list values and strips tags from result text.
 * zGetPOSTagPattern turns away sources that are not ".pos", reads three value lists and the lemma
 * sign from the node, and passes them to zBuildPOSTagPattern. That function asks PieceFor for the
 * tags of each part-of-speech value and joins them with Append. zStripPOSTags works apart from
 * this, with a tag list of its own whose order matters.
 */
#include "Shared/corpus/postags.h"

#include <algorithm>
#include <map>

#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/path.h"

namespace {

const wchar_t* const kAllTags =
    L"_ADJ|_ADV|_AGTp|_ASP|_ASP+go|_AUX_V|_CONJ|_CONp|_COP_V|_COPp|_CP15|_DEM|_DEM-COP|_ENUM|_EXCL|_FUT|_HRTp|"
    L"_IDEO|_INSp|_INTERJ|_ka+eng|_ke+eng|_ke+ka|_LOCp|_LOCps|_MPG|_N|_N+ng|_N_PROP|_N_PROP+ng|_NEG|_NEUT|_OC|"
    L"_OC1sg+V|_OCcl1+V|_PAST|_PC|_POSS|_POSS_constr|_POT|_PRES|_PRO_abs|_PRO_comm_poss|_PRO_poss|_PRO_quant|"
    L"_QSTp|_SC|_SC_ind|_TMPp|_V|_V+ng|_V+go|_V+eng|_unknown";

// Part-of-speech values that add one tag each.
const std::map<int, const wchar_t*>& SingleTags()
{
    // Only values whose tag depends on nothing else belong here; 4, 6, 183 and 209 are decided in
    // PieceFor, whose cases come before this lookup.
    static const std::map<int, const wchar_t*> tags = {
        {10, L"_ADV"},       {22, L"_POSS_constr"}, {46, L"_CONJ"},      {47, L"_INTERJ"},   {52, L"_DEM"},
        {53, L"_DEM-COP"},   {93, L"_OC"},          {94, L"_SC"},        {95, L"_PC"},       {122, L"_AUX_V"},
        {123, L"_ENUM"},     {134, L"_PRO_abs"},    {135, L"_IDEO"},     {148, L"_OCcl1+V"}, {164, L"_OC1sg+V"},
        {169, L"_PRO_poss"}, {170, L"_POSS"},       {177, L"_PRO_quant"}, {180, L"_POT"},    {181, L"_FUT"},
        {184, L"_NEG"},      {189, L"_SC_ind"},     {190, L"_NEUT"},     {191, L"_PRO_comm_poss"},
        {193, L"_COP_V"},    {196, L"_AGTp"},       {197, L"_CONp"},     {198, L"_COPp"},    {199, L"_HRTp"},
        {200, L"_INSp"},     {201, L"_LOCp"},       {202, L"_QSTp"},     {203, L"_TMPp"},    {204, L"_MPG"},
        {230, L"_EXCL"},     {260, L"_PRES"},       {261, L"_PAST"},     {262, L"_LOCps"},
    };
    return tags;
}

bool Holds(const std::vector<int>& values, int v)
{
    return std::find(values.begin(), values.end(), v) != values.end();
}

// The piece one part-of-speech value adds ("" for none).
std::wstring PieceFor(int v, const std::vector<int>& features, const std::vector<int>& classes)
{
    switch (v) {
    case 4:
        return Holds(features, 166) ? L"_N+ng|_N_PROP+ng" : L"_N|_N_PROP";
    case 6: {
        std::wstring piece = L"_V";
        // Features 263 and 165 win over 192 when both are present. Value 6 with feature 192 alone
        // gives "_V+go|_V+eng"; with 192 and 263 it gives "_V+ng|_V+eng".
        if (Holds(features, 263) || Holds(features, 165))
            piece += L"+ng";
        else if (Holds(features, 192))
            piece += L"+go";
        return piece + L"|_V+eng";
    }
    case 183:
        return Holds(features, 192) ? L"_ASP+go" : L"_ASP";
    case 209:
        // Without class 108 this value adds nothing, and Append passes over the empty piece.
        return Holds(classes, 108) ? L"_CP15" : L"";
    default: {
        auto it = SingleTags().find(v);
        return it == SingleTags().end() ? L"" : it->second;
    }
    }
}

void Append(std::wstring& pattern, const std::wstring& piece)
{
    // An empty piece must not add a separator, or the pattern would hold an empty alternative.
    if (piece.empty())
        return;
    if (!pattern.empty())
        pattern += L'|';
    pattern += piece;
}

std::vector<int> ListValues(const zcNode& node, int attributeID)
{
    const zcElement* element = node.GetElement();
    // A node without an element, or an element without this attribute, gives an empty list, which
    // the pattern treats as no values.
    const zcAttribute* attr = element ? element->FindAttributeByID(attributeID) : nullptr;
    return attr ? node.GetAttributeListN(attr) : std::vector<int>();
}

} // namespace

std::wstring zBuildPOSTagPattern(const std::vector<int>& partsOfSpeech, const std::vector<int>& features,
                                 const std::vector<int>& classes, const std::wstring& lemma)
{
    std::wstring pattern;
    for (int v : partsOfSpeech) {
        Append(pattern, PieceFor(v, features, classes));
        // The lemma's tag is added inside the loop, so it needs at least one part-of-speech value:
        // "kang" with none falls back to every tag below, while "kang" with a value that has no
        // tag of its own gives "(_ka+eng)".
        if (lemma == L"kang")
            Append(pattern, L"_ka+eng");
        else if (lemma == L"keng")
            Append(pattern, L"_ke+eng");
        else if (lemma == L"nka")
            Append(pattern, L"_ke+ka");
    }
    if (pattern.empty())
        pattern = kAllTags;
    return L"(" + pattern + L")";
}

std::wstring zGetPOSTagPattern(const std::wstring& sourcePath, const zcNode* termTree)
{
    if (!termTree || zFilenameGetExt(sourcePath) != L"pos")
        return std::wstring();
    // A node that is not an entry has no lemma sign; its list values are still used, with an empty
    // lemma.
    const auto* entry = dynamic_cast<const zcEntry*>(termTree);
    const wchar_t* lemma = entry ? entry->GetLemmaSign() : nullptr;
    return zBuildPOSTagPattern(ListValues(*termTree, zPOS_ATTRIBUTE_PART_OF_SPEECH),
                               ListValues(*termTree, zPOS_ATTRIBUTE_FEATURES),
                               ListValues(*termTree, zPOS_ATTRIBUTE_CLASS), lemma ? lemma : L"");
}

void zStripPOSTags(std::wstring& text)
{
    // A tag must come after every longer tag it begins: were "_N" removed first, "_N+ng" would
    // leave "+ng" behind. Keep this order when adding tags.
    static const wchar_t* const kTags[] = {
        L"_PUNC", L"_ADJ", L"_ADV", L"_AGTp", L"_ASP+go", L"_ASP", L"_AUX_V", L"_CONJ", L"_CONp", L"_COP_V",
        L"_COPp", L"_CP15", L"_DEM-COP", L"_DEM", L"_ENUM", L"_EXCL", L"_FUT", L"_HRTp", L"_IDEO", L"_INSp",
        L"_INTERJ", L"_ka+eng", L"_ke+eng", L"_ke+ka", L"_LOCps", L"_LOCp", L"_MPG", L"_NEG", L"_NEUT",
        L"_N_PROP+ng", L"_N_PROP", L"_N+ng", L"_N", L"_OC1sg+V", L"_OCcl1+V", L"_OC", L"_PAST", L"_PC",
        L"_POSS_constr", L"_POSS", L"_POT", L"_PRES", L"_PRO_abs", L"_PRO_comm_poss", L"_PRO_poss",
        L"_PRO_quant", L"_QSTp", L"_SC_ind", L"_SC", L"_TMPp", L"_V+ng", L"_V+go", L"_V+eng", L"_V", L"_unknown"};
    for (const wchar_t* tag : kTags) {
        const std::wstring t = tag;
        // After an erase the search goes on from the same index, where the following text now
        // stands, so a tag directly behind the erased one is found too.
        for (size_t at = text.find(t); at != std::wstring::npos; at = text.find(t, at))
            text.erase(at, t.size());
    }
}
