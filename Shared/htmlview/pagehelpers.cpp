/*
 * Converts paths, text files and strings into the forms that pages and page scripts need. Text
 * travels as wide strings inside and leaves as UTF-8. zMakeSetElementContentScript joins the
 * pieces: it checks the id against the grammar, then writes id and content as JavaScript literals.
 */
#include "Shared/htmlview/pagehelpers.h"

#include "Shared/htmlview/browserkind.h"

#include "quendle/text/escape.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

#include <wx/filename.h>
#include <wx/filesys.h>

std::wstring zPathToFileURLForKind(const std::wstring& path, int kind)
{
    if (kind == zHTMLVIEW_SIMPLE || path.empty() || zStrStartsWithW(zStrToLower(path.substr(0, 5)), L"file:"))
        return path;
    wxFileName name(wxString(path.c_str()));
    name.MakeAbsolute();
    return wxFileSystem::FileNameToURL(name).ToStdWstring();
}

std::wstring zPathToFileURL(const std::wstring& path)
{
    return zPathToFileURLForKind(path, zSelectedBrowserComponent);
}

bool zLoadFileIntoString(const std::wstring& path, std::string& utf8)
{
    std::wstring text;
    // The wide-string argument selects the core's overload, so this is no recursion.
    if (!zLoadFileIntoString(path, text))
        return false;
    std::wstring lines;
    lines.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (c == L'\r')
        {
            // Both "\r\n" and a lone "\r" become one "\n": "a\r\nb\rc" ends up as "a\nb\nc\n".
            lines += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        }
        else
            lines += c;
    }
    if (!lines.empty() && lines.back() != L'\n')
        lines += L'\n';
    utf8 += zToUTF8(lines);
    return true;
}

std::string zJSONString(const std::wstring& text)
{
    return "\"" + zToUTF8(zEscapeJSString(text)) + "\"";
}

std::string zJSONString8(const std::string& utf8)
{
    return zJSONString(zFromUTF8(utf8));
}

bool zIsValidPageElementID(const std::wstring& id)
{
    // The anchors make the whole id match: "e12_3end" passes, "e" and "e1x" do not. The expression
    // is built once and reused.
    static const zcRegEx grammar(L"^(e|el|a|t|ref|ri)[0-9_-]+(end)?$");
    return !id.empty() && grammar.Match(id);
}

std::string zMakeSetElementContentScript(const std::wstring& id, const std::string& contentUTF8)
{
    if (!zIsValidPageElementID(id))
        return std::string();
    return "(function(){var x=document.getElementById(" + zJSONString(id) + ");if(x)x.innerHTML=" +
           zJSONString8(contentUTF8) + ";})();";
}
