/*
 * Turns a property set into display rows and puts edited text back into it, without any window
 * code. For reading, zBuildPropertyRows collects the cells through the display helpers, which hide
 * passwords before they look at the type. For writing, zApplyPropertyEdit cleans and checks one
 * value before storing it, and zCommitPropertyEdits sends each differing value of an edited copy
 * through it. Integer limits sit in one process-wide map, filled by zSetPropertyIntRange and read
 * at each integer edit, so a range has to be set before the edits it should govern.
 */
#include "Shared/properties/propertyrows.h"

#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <utility>

namespace {
// The length is fixed, so the mask does not show how long the password is.
const wchar_t kPasswordMask[] = L"**********";

// Brings group paths to one form for use as map keys: "/Group/Sub/" and "Group/Sub" both become
// "Group/Sub". Inner slashes stay, and a path of slashes alone becomes empty, the root group.
std::wstring Trimmed(std::wstring path)
{
    while (!path.empty() && path.front() == L'/')
        path.erase(path.begin());
    while (!path.empty() && path.back() == L'/')
        path.pop_back();
    return path;
}

// The map is created on first call, so ranges can be registered even while other static objects
// are still being initialised.
std::map<std::pair<std::wstring, std::wstring>, std::pair<int, int>>& Ranges()
{
    static std::map<std::pair<std::wstring, std::wstring>, std::pair<int, int>> ranges;
    return ranges;
}
}

void zSetPropertyIntRange(const std::wstring& path, const std::wstring& key, int min, int max)
{
    // Setting a range again for the same path and key replaces the earlier one.
    Ranges()[{Trimmed(path), key}] = {min, max};
}

std::wstring zPropertyDisplayPath(const zcVar& var)
{
    return var.GetPath().empty() ? std::wstring() : L"/" + var.GetPath();
}

std::wstring zGetTypeDisplayName(int type, int metatype)
{
    std::wstring name = type == zTYPE_INTEGER ? std::wstring(L"Number") : zGetTypeName(type);
    const std::wstring meta = zGetMetatypeName(metatype);
    if (!meta.empty())
        name += L" (" + meta + L")";
    return name;
}

namespace {
std::wstring DisplayByType(zeVarType type, const std::wstring& value)
{
    switch (type) {
    case zTYPE_BOOL:
        return zStrIsTrueHelper(value) ? L"ON" : L"OFF";
    case zTYPE_INTEGER: {
        const int n = zStringToInt(value);
        // Grouping takes an unsigned number, so a negative one must not reach the cast: -5 would
        // turn into 18446744073709551611.
        return n < 0 ? value : zCommafyInt(static_cast<uint64_t>(n));
    }
    default:
        return value;
    }
}
}  // namespace

std::wstring zPropertyDisplayValue(const zcVar& var, const std::wstring& value)
{
    // Tested before the type, so a password is masked whatever type it is stored as.
    if (var.GetMetatype() == zMETATYPE_PASSWORD)
        return value.empty() ? std::wstring() : std::wstring(kPasswordMask);
    return DisplayByType(var.GetType(), value);
}

std::wstring zPropertyDisplayDefault(const zcVar& var)
{
    return zPropertyDisplayValue(var, var.GetDefault());
}

std::vector<zsPropertyRow> zBuildPropertyRows(const zcProperties* props, const std::wstring& prefix)
{
    std::vector<zsPropertyRow> rows;
    if (!props)
        return rows;
    for (unsigned i = 0; i < props->GetNumProperties(); ++i) {
        const zcVar var = props->GetPropertyVar(i);
        std::wstring path = zPropertyDisplayPath(var);
        if (!prefix.empty()) {
            if (!zStrStartsWithW(path, prefix))
                continue;
            // With the prefix "/App", the path "/App/Fonts" leaves the category "/Fonts", and
            // "/App" itself leaves an empty one.
            path = path.substr(prefix.size());
        }
        zsPropertyRow row;
        // The index in the whole set, not the row number; the two differ once a property has been
        // skipped.
        row.nIndex = i;
        row.sCategory = path;
        row.sName = var.GetName();
        row.sValue = zPropertyDisplayValue(var, props->GetPropertyValue(i));
        row.sDefault = zPropertyDisplayDefault(var);
        row.sType = zGetTypeDisplayName(var.GetType(), var.GetMetatype());
        row.sDescription = var.GetDescription();
        rows.push_back(std::move(row));
    }
    return rows;
}

bool zPropertyRowsHaveCategory(const std::vector<zsPropertyRow>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const zsPropertyRow& r) { return !r.sCategory.empty(); });
}

int zFitPropertyValueColumn(int columnWidth, int clientWidth)
{
    // A client width of 1000 cuts a column of 400 to 250, and a width of 160 cuts one of 100 to
    // 50, not 40. Without a positive client width there is nothing to fit to, so the column stays
    // as it is.
    if (clientWidth <= 0 || columnWidth <= clientWidth / 4)
        return columnWidth;
    return std::max(clientWidth / 4, 50);
}

bool zPropertyEditorIsMultiline(const zcVar& var)
{
    if (var.GetMetatype() == zMETATYPE_PASSWORD)
        return false;
    return var.GetType() != zTYPE_BOOL && var.GetType() != zTYPE_INTEGER && var.GetType() != zTYPE_DOUBLE;
}

std::wstring zPropertyEditPrompt(const zcVar& var)
{
    std::wstring prompt = zStrFormat(L"Enter new value (%ls)", var.GetName().c_str());
    if (!var.GetDescription().empty())
        prompt += L"\r\n" + var.GetDescription();
    return prompt;
}

std::wstring zPropertyToggleMessage(const zcVar& var)
{
    const std::wstring path = zPropertyDisplayPath(var);
    std::wstring message = path.empty() ? var.GetName() : path + L"/" + var.GetName();
    if (!var.GetDescription().empty())
        message += L"\r\n" + var.GetDescription();
    message += L"\r\n\r\n(Use mouse or spacebar to toggle the setting. Enter confirms, or Escape cancels.)";
    return message;
}

std::wstring zPropertyEditorStartText(const zcVar& var, const std::wstring& value)
{
    return var.GetMetatype() == zMETATYPE_PASSWORD ? std::wstring() : value;
}

namespace
{
/// True for an optional sign and one or more digits whose value fits an int; `text` becomes the
/// number as the store reads it back (no "+", no leading zeros).
bool IsIntText(std::wstring& text)
{
    // Starts at the first digit, after a sign if there is one; empty text or a sign alone ends in
    // the refusal below.
    size_t i = text.empty() || (text[0] != L'-' && text[0] != L'+') ? 0 : 1;
    if (i >= text.size())
        return false;
    const bool negative = text[0] == L'-';
    // The negative side reaches one further, to 2147483648. INT_MIN is widened before it is
    // negated because its negation does not fit an int.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        n = n * 10 + (text[i] - L'0');
        // Testing after each digit keeps `n` small, so even a very long run of digits cannot
        // overflow the long long.
        if (n > limit)
            return false;
    }
    text = std::to_wstring(negative ? -n : n);
    return true;
}
} // namespace

bool zApplyPropertyEdit(zcProperties& props, unsigned index, std::wstring value, std::wstring* error)
{
    if (props.GetPropertyVar(index).GetType() == zTYPE_INTEGER) {
        // Kept for the error message, which quotes what the user typed and not the stripped text.
        const std::wstring typed = value;
        // Undoes the grouping of the displayed number, so "1,200" copied from the list is read as
        // "1200".
        value.erase(std::remove_if(value.begin(), value.end(),
                                   [](wchar_t c) { return c == L',' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }),
                    value.end());
        const zcVar& var = props.GetPropertyVar(index);
        const auto range = Ranges().find({Trimmed(var.GetPath()), var.GetName()});
        const int min = range == Ranges().end() ? INT_MIN : range->second.first;
        const int max = range == Ranges().end() ? INT_MAX : range->second.second;
        const bool number = IsIntText(value);
        // The order matters: std::stoll throws on text that is not a number, and it runs only once
        // IsIntText has accepted and normalised the value.
        if (!number || std::stoll(value) < min || std::stoll(value) > max) {
            if (error)
                *error = zStrFormat(L"\"%ls\" is not a whole number from %d to %d: %ls keeps its value.", typed.c_str(),
                                    min, max, var.GetName().c_str());
            return false;
        }
    }
    const zcVar var = props.GetPropertyVar(index);
    // An empty value skips the folder test, which lets the user clear the setting.
    if (var.GetMetatype() == zMETATYPE_FOLDER && !value.empty() && !zFolderExists(value)) {
        if (error)
            *error = zStrFormat(L"There is no folder \"%ls\": %ls keeps its value.", value.c_str(), var.GetName().c_str());
        return false;
    }
    props.SetPropertyValue(index, value);
    return true;
}

int zCommitPropertyEdits(const zcProperties& edited, zcProperties& target, std::vector<std::wstring>* refused)
{
    int stored = 0;
    // Properties are paired by index, not by name; the smaller count keeps both accesses in range
    // if the sets differ in size.
    const unsigned count = std::min(edited.GetNumProperties(), target.GetNumProperties());
    for (unsigned i = 0; i < count; ++i) {
        const std::wstring value = edited.GetPropertyValue(i);
        // Equal values are skipped before any check, so an untouched value that would now be
        // refused is neither reported nor changed.
        if (value == target.GetPropertyValue(i))
            continue;
        if (zApplyPropertyEdit(target, i, value))
            ++stored;
        else if (refused)
            refused->push_back(target.GetPropertyVar(i).GetName());
    }
    return stored;
}
