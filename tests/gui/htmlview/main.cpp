// Window checks of the HTML views on a (virtual) display. The web view (WebKitGTK) shows an entry
// of the sample dictionary rendered with its style set (screenshot kept), runs scripts and hands
// back their results, delivers page calls of "wxWebKitHost" to registered callbacks and answers
// them, replaces element content only for valid ids, and refuses every navigation away from its
// own page: a web address goes to the desktop's browser, a local file nowhere, a program link to
// the owner, a mail address to the mailer. The view kind follows the selection and the program.
#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/htmlwx_ui.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"
#include "Shared/localisation/catalogs.h"

#include "quendle/base/globals.h"
#include "quendle/base/thread.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"
#include "tests/gui/common/pump_ui.h"

#include <wx/stc/stc.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace zdgui;

namespace fs = std::filesystem;
// Filled from the first command-line argument in OnInit. While it is empty, ShotOf still takes its
// picture but writes no file.
wxString g_sShotFolder;

// Runs a script through the provider and waits for its answer.
bool RunAndWait(CHtmlProvider* provider, const wxString& script, wxString& result)
{
    // Two flags, so that a script reporting failure ends the wait as soon as it answers. The
    // result counts only when an answer came and the script ran.
    bool answered = false, ran = false;
    provider->RunScriptWithResult(script, [&](bool ok, const wxString& value) {
        answered = true;
        ran = ok;
        result = value;
    });
    WaitFor([&] { return answered; });
    return answered && ran;
}

// A script that fails or stays silent yields "<no answer>", so a comparison with an expected text
// fails. That text also satisfies a "!=" test, which is why the waits below that poll with "!="
// are followed by a comparison with the exact text.
wxString Script(CHtmlProvider* provider, const wxString& script)
{
    wxString result;
    if (!RunAndWait(provider, script, result))
        return "<no answer>";
    return result;
}

// Every link the owner is offered, and which ones it takes.
std::vector<std::wstring> g_aOffered;
bool OwnerLinks(void*, const wchar_t* url)
{
    g_aOffered.push_back(url);
    return std::wstring(url).rfind(L"zedra://", 0) == 0;
}

// Compares whole addresses, over everything offered since the list was last cleared.
bool Offered(const std::wstring& url)
{
    for (const auto& u : g_aOffered)
        if (u == url)
            return true;
    return false;
}

// A stand-in for the desktop's opener on PATH that writes down what it was given.
struct FakeOpener
{
    std::string sFolder, sRecord, sOldPath;
    FakeOpener()
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/zdopenerXXXXXX";
        sFolder = mkdtemp(pattern);
        sRecord = sFolder + "/opened.txt";
        {
            // The inner block closes the stream before the script can be started. Linux refuses to
            // execute a file that is still open for writing.
            std::ofstream opener(sFolder + "/xdg-open");
            // Each start appends its first argument as one line, so the record keeps the order of
            // openings and shows repeated ones. Passing the address as an argument to '%s' keeps
            // percent signs in it from being read as printf formats.
            opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << sRecord << "'\n";
        }
        fs::permissions(sFolder + "/xdg-open", fs::perms::owner_all);
        sOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The folder goes to the front of PATH so that this xdg-open is found before an installed
        // one. Child processes inherit the changed value, so the object has to live as long as
        // links are being clicked.
        setenv("PATH", (sFolder + ":" + sOldPath).c_str(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", sOldPath.c_str(), 1);
        fs::remove_all(sFolder);
    }
    // Reads the record afresh on each call, because another process appends to it at its own time.
    // Before the first opening there is no file, and the list is empty.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> lines;
        std::ifstream in(sRecord);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool WasOpened(const std::string& url) const
    {
        for (const auto& line : Opened())
            if (line == url)
                return true;
        return false;
    }
};

// The frame's picture as the display shows it (the web engine draws into its own X window).
wxImage ShotOf(wxWindow* window, const char* name)
{
    // Pending repaints and queued events are dealt with first, otherwise the copy could show an
    // older state of the window.
    window->Update();
    wxYield();
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        // The block ends the memory DC before the bitmap is used further: a bitmap should not be
        // saved or converted while it is still selected into a DC. The source position is in
        // screen coordinates, which is why the rectangle comes from GetScreenRect.
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    if (!g_sShotFolder.empty())
    {
        // The full flag creates missing parent folders as well and accepts a folder that already
        // exists.
        wxFileName::Mkdir(g_sShotFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        shot.SaveFile(g_sShotFolder + "/" + name, wxBITMAP_TYPE_PNG);
    }
    return shot.ConvertToImage();
}

// Counts exact colour matches only. The blended edge pixels of antialiased letters are left out,
// so the count is lower than the area the text seems to cover.
size_t CountPixels(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
{
    size_t count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b)
                ++count;
    return count;
}

// What a page callback saw. Its address is handed over at registration and comes back as the
// context pointer; aArgs holds the latest call only, while nCalls adds up.
struct PageCalls
{
    std::vector<wxString> aArgs;
    int nCalls = 0;
};

wxString AnswerWithResult(void* context, const std::vector<wxString>& args)
{
    auto* calls = static_cast<PageCalls*>(context);
    calls->aArgs = args;
    ++calls->nCalls;
    // The answer holds a closing script tag, double quotes and a two-byte UTF-8 letter (C3 A9,
    // U+00E9). These are the characters that get damaged when an answer is pasted into script text
    // without escaping.
    return wxString::FromUTF8("ok </script> \"quoted\" \xC3\xA9");
}

// Has no text to hand back; CheckPageCalls expects the page to receive an empty string for it.
bool AnswerPlain(void* context, const std::vector<wxString>& args)
{
    auto* calls = static_cast<PageCalls*>(context);
    calls->aArgs = args;
    ++calls->nCalls;
    return true;
}

// The request only borrows the document and the error list, so both stay alive here during the
// read. Any return value other than 0 counts as failure; the partly read document is then freed
// and the caller gets null.
std::unique_ptr<zcDocument> LoadSample()
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = doc.get();
    request.pErrors = &errors;
    if (zReadNativeXMLFile(request, std::wstring(ZD_DATA_DIR) + L"/samples/sample.xml") != 0)
        return nullptr;
    return doc;
}

// Goes through the languages in index order and returns the first match of the first language that
// has one. Without a dictionary the loop does not run and the result is null.
zcEntry* FindEntry(zcDocument* doc, const wchar_t* lemma)
{
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; dict && s < dict->GetNumLanguages(); ++s)
        if (auto found = dict->GetLanguage(s)->FindEntries(lemma); !found.empty())
            return found.front();
    return nullptr;
}

void CheckKindChoice(wxFrame* frame)
{
    // With kind -1 the global selection decides; another kind takes precedence over it, as in the
    // row with selection 0 and kind 2. The program can still narrow the choice: the corpus row
    // asks for the web view twice and expects the simple window.
    struct Case
    {
        int selection, kind;
        zeHtmlProgram program;
        bool webview;
        const char* what;
    } cases[] = {
        {2, -1, zHTMLPROGRAM_EDITOR, true, "selection 2 gives the web view"},
        {1, -1, zHTMLPROGRAM_EDITOR, true, "the former browser-control selection gives the web view"},
        {0, -1, zHTMLPROGRAM_EDITOR, false, "selection 0 gives the simple window"},
        {0, 2, zHTMLPROGRAM_EDITOR, true, "kind 2 overrides selection 0"},
        {0, 1, zHTMLPROGRAM_READER, false, "the reader has no former browser-control kind"},
        {2, 2, zHTMLPROGRAM_CORPUS, false, "the corpus program has only the simple window"},
    };
    for (const auto& c : cases)
    {
        // Selection and program are globals, so both have to be set before the window is created.
        zSelectedBrowserComponent = c.selection;
        zSetHtmlProgram(c.program);
        CHtmlProvider* provider = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, c.kind);
        const bool webview = dynamic_cast<CHtmlProviderWXWebkit*>(provider) != nullptr;
        Check(provider && webview == c.webview && provider->SupportsScripts() == c.webview, c.what);
        // The window is fetched now because DeleteHTMLWindow clears the provider pointer. It is
        // then destroyed by hand, so the views of the earlier cases do not pile up in the frame.
        wxWindow* window = provider ? provider->GetWindow() : nullptr;
        DeleteHTMLWindow(&provider);
        Check(provider == nullptr, std::string("  the caller's pointer is cleared (") + c.what + ")");
        if (window)
            window->Destroy();
    }
    // The last case leaves the corpus program set, which would deny the web view to the checks
    // that follow.
    zSetHtmlProgram(zHTMLPROGRAM_EDITOR);
    zSelectedBrowserComponent = 2;
    // A program that does not link the web view gets the simple window for every kind.
    zRegisterWebViewProviderMaker({});
    CHtmlProvider* plain = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, 2);
    Check(dynamic_cast<CHtmlProviderWX*>(plain) != nullptr, "without the web view linked, kind 2 falls back to the simple window");
    wxWindow* window = plain->GetWindow();
    DeleteHTMLWindow(&plain);
    window->Destroy();
    // Puts the maker back that was emptied above. The view OnInit creates next has to be a web
    // view.
    zRegisterWebViewKind();
}

// Leaves its page loaded on purpose: CheckPageCalls relies on the title "Sample entry" and on the
// element "ri1" added here.
void CheckEntryPage(wxFrame* frame, CHtmlProvider* view, zcDocument* doc)
{
    zcEntry* entry = FindEntry(doc, L"always");
    Check(entry != nullptr, "the sample dictionary has the entry \"always\"");
    if (!entry)
        return;
    std::string page;
    zGenerateHTMLHeader(page, "Sample entry", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    zsFormatSettings settings;
    Entry2HTML(page, entry, settings, nullptr, false, false, false, nullptr);
    page += "<div id=\"ri1\">old</div></body></html>";

    int loaded = 0;
    // Registered before the page is set, so that the end of loading cannot be missed. It is
    // removed again before the function returns, because the callback holds a reference to the
    // local counter.
    const size_t handle = view->AddPageLoadedCallback([&loaded] { ++loaded; });
    view->SetPage8(page);
    Check(WaitFor([&] { return loaded > 0; }), "the entry page finishes loading");
    view->RemovePageLoadedCallback(handle);

    Check(Script(view, "document.title") == "Sample entry", "a script's result comes back: the page title");
    Check(Script(view, "String(document.querySelectorAll('.zEntry').length)") == "1", "  one entry on the page");
    // Looks for a span whose whole text is the headword and returns its computed colour and weight
    // as one text, for example "rgb(0, 0, 128)|700". The result "none" means that no such span
    // exists, which tells a missing headword from a wrongly styled one.
    const wxString style = Script(view,
        "(function(){var s=document.querySelectorAll('span');for(var i=0;i<s.length;i++)"
        "if(s[i].textContent==='always'){var c=getComputedStyle(s[i]);return c.color+'|'+c.fontWeight;}"
        "return 'none';})()");
    Check(style == "rgb(0, 0, 128)|700",
          "the headword is drawn with its style (navy, bold), got " + style.utf8_string());
    Check(Script(view, "document.body.textContent.indexOf('torqua') >= 0 ? 'yes' : 'no'") == "yes",
          "  its translation equivalent is on the page");
    // Encodes and decodes a two-byte and a three-byte UTF-8 character (C3 A9 and E2 82 AC), so a
    // version that handles only ASCII would fail. The word "missing" separates a script that was
    // not loaded from one that gives a wrong result.
    Check(Script(view, "typeof zBase64Decode === 'function' ? zBase64Decode(zBase64Encode('\\u00e9\\u20ac')) : 'missing'") ==
              wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC"),
          "base64.js from the data folder is loaded by the head");
    Check(Script(view, "typeof zToggleVisibleInlineBlock") == "function", "  the head's toggle script is there");

    // The computed style tells only what the engine intends to draw; the screenshot shows that it
    // reached the display. The colour 0, 0, 128 is the same navy as in the style check.
    const wxImage shot = ShotOf(frame, "webview-entry.png");
    Check(CountPixels(shot, 0, 0, 128) > 20, "the screenshot shows navy headword pixels");
}

void CheckPageCalls(CHtmlProvider* view)
{
    PageCalls withResult, plain;
    Check(view->RegisterPageCallbackWithResult("OnTest", &withResult, &AnswerWithResult),
          "the web view accepts a page callback with result");
    Check(view->RegisterPageCallback("OnPlain", &plain, &AnswerPlain), "  and one without");
    // The answer arrives through a promise, so the page stores it in a global variable that later
    // scripts can read. The arguments include a double quote, the line separator U+2028 and a
    // number, which is expected to arrive as the text "42".
    view->RunScript("wxWebKitHost.OnTest('a', 'b\"c\\u2028', 42).then(function(r){ window.zAnswer = r; });", "test");
    Check(WaitFor([&] { return withResult.nCalls > 0; }), "a page call reaches its callback");
    Check(withResult.aArgs == std::vector<wxString>{"a", wxString::FromUTF8("b\"c\xE2\x80\xA8"), "42"},
          "  with the page's arguments as texts");
    wxString answer;
    // The call count above proves only that the callback ran. String() of an unset variable gives
    // "undefined", so the page is asked again until the promise has been fulfilled.
    WaitFor([&] { return Script(view, "String(window.zAnswer)") != "undefined"; });
    Check(Script(view, "String(window.zAnswer)") == wxString::FromUTF8("ok </script> \"quoted\" \xC3\xA9"),
          "  and the callback's answer reaches the page unchanged");

    // The brackets make an empty answer visible: an empty text gives "[]", whereas null or
    // undefined would give "[null]" or "[undefined]".
    view->RunScript("wxWebKitHost.OnPlain('x').then(function(r){ window.zPlain = '[' + r + ']'; });", "test");
    Check(WaitFor([&] { return plain.nCalls > 0; }) && plain.aArgs == std::vector<wxString>{"x"},
          "a callback without result is called");
    WaitFor([&] { return Script(view, "String(window.zPlain)") != "undefined"; });
    Check(Script(view, "String(window.zPlain)") == "[]", "  and the page gets an empty answer");
    // A call to an unregistered name has to be answered as well, otherwise page code waiting on
    // its promise would never go on.
    view->RunScript("wxWebKitHost.NoSuchCall(1).then(function(r){ window.zNone = '[' + r + ']'; });", "test");
    WaitFor([&] { return Script(view, "String(window.zNone)") != "undefined"; });
    Check(Script(view, "String(window.zNone)") == "[]", "a call without receiver gets an empty answer");

    zScriptSetElementContent(view, L"ri1", "<b>new</b> it's \\ \xE2\x80\xA8 end");
    // textContent leaves out the tags, so it is enough to notice that "old" is gone. The check
    // after it reads innerHTML, which also proves that the bold tag was taken as markup.
    WaitFor([&] { return Script(view, "document.getElementById('ri1').textContent") != "old"; });
    Check(Script(view, "document.getElementById('ri1').innerHTML") == wxString::FromUTF8("<b>new</b> it's \\ \xE2\x80\xA8 end"),
          "element content with quote, backslash and line separator arrives as sent");
    // Pasted into a quoted script argument, this id would end the string after "ri1" and go on to
    // assign document.title. An unchanged title therefore shows that no part of the id was run.
    zScriptSetElementContent(view, L"ri1'); document.title=('x", "<i>injected</i>");
    Check(Script(view, "document.getElementById('ri1').textContent") != "injected" &&
              Script(view, "document.title") == "Sample entry",
          "an id outside the page id grammar changes nothing");
}

// The opener is created first, so PATH already leads to it when the first link is clicked. The
// view's own address is remembered and compared with location.href after the navigation attempts.
void CheckNavigation(CHtmlProvider* view)
{
    FakeOpener opener;
    auto* window = dynamic_cast<CHtmlWXWebkit*>(view->GetWindow());
    const std::wstring own = window ? window->GetOwnPageURL() : L"";
    Check(own.rfind(L"file:///", 0) == 0 && own.find(L"/zdPages-") != std::wstring::npos,
          "pages are based in the private page folder");
    const std::string page =
        "<html><head><title>Links</title></head><body style='font-size:24px'>"
        "<p><a id='web' href='https://www.example.org/page'>web site</a></p>"
        "<p><a id='file' href='file:///etc/passwd'>local file</a></p>"
        "<p><a id='prog' href='zedra://L5'>program link</a></p>"
        "<p><a id='mail' href='mailto:someone@example.org'>mail</a></p>"
        "<p><a id='fakemail' href='file:///tmp/x.desktop#mailto:'>fake mail</a></p>"
        "<iframe src='https://www.example.org/framed' width='50' height='20'></iframe>"
        "</body></html>";
    int loaded = 0;
    const size_t handle = view->AddPageLoadedCallback([&loaded] { ++loaded; });
    view->SetPage8(page);
    WaitFor([&] { return loaded > 0; });
    view->RemovePageLoadedCallback(handle);
    // Starts the record afresh, so that links offered by earlier pages do not count for the clicks
    // below.
    g_aOffered.clear();

    // Real clicks on the links.
    auto click = [&](const char* id) {
        // Asks the page for the centre of the element, relative to the visible area, as "x,y". A
        // box at left 8, top 24, 100 wide and 28 high gives "58,38".
        const wxString place = Script(view, wxString::Format(
            "(function(){var r=document.getElementById('%s').getBoundingClientRect();"
            "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()", id));
        long x = 0, y = 0;
        // "<no answer>" does not parse as a number, so a failed script makes the click report
        // false instead of hitting the corner of the view.
        if (!window || !place.BeforeFirst(',').ToLong(&x) || !place.AfterFirst(',').ToLong(&y))
            return false;
        wxUIActionSimulator sim;
        // The simulator works in screen coordinates, hence the conversion from the web view's
        // client area. The yield after it lets the move be handled before the button is pressed.
        sim.MouseMove(window->GetWebView()->ClientToScreen(wxPoint(int(x), int(y))));
        wxYield();
        sim.MouseClick();
        return true;
    };
    Check(click("web"), "the web link is clicked");
    // The opener runs as a process of its own, so its record can appear some time after the click.
    WaitFor([&] { return opener.WasOpened("https://www.example.org/page"); });
    Check(Offered(L"https://www.example.org/page"), "a clicked web link is offered to the owner first");
    Check(opener.WasOpened("https://www.example.org/page"), "  then opens in the desktop's browser");
    Check(Script(view, "location.href") == wxString(own), "  and the view stays on its own page");

    // The engine itself refuses to leave a page for a local file (the view's own rule would refuse
    // it too, see navigation.h); whoever refuses, the file is neither shown nor opened. The program
    // link clicked last shows that the clicks before it have been dealt with.
    click("file");
    // Here "mailto:" stands only in the fragment of a file address. A rule that searched the whole
    // address for it, instead of looking at the scheme, would hand the file to the desktop.
    click("fakemail");
    click("prog");
    WaitFor([&] { return Offered(L"zedra://L5"); });
    Check(Offered(L"zedra://L5") && Script(view, "location.href") == wxString(own),
          "a program link goes to the owner and the view stays");
    Check(Script(view, "location.href") == wxString(own) && !opener.WasOpened("file:///etc/passwd"),
          "a local file link is refused: not loaded, not opened");
    Check(!opener.WasOpened("https://www.example.org/framed") && !Offered(L"https://www.example.org/framed"),
          "a frame's web address is refused without opening anything");
    Check(!opener.WasOpened("file:///tmp/x.desktop#mailto:"),
          "\"mailto:\" inside a file address is not a mail link: nothing opened");

    click("mail");
    WaitFor([&] { return opener.WasOpened("mailto:someone@example.org"); });
    Check(opener.WasOpened("mailto:someone@example.org") && !Offered(L"mailto:someone@example.org"),
          "a mail link goes to the desktop's mailer, not to the owner");
    Check(Script(view, "location.href") == wxString(own), "  and the view stays on its own page");

    // Navigations the page starts by itself open nothing; a program link still reaches the owner.
    view->RunScript("location.href = 'https://www.example.org/other';", "test");
    // This address was already opened by the real click earlier, so looking it up in the record
    // could not reveal a second opening. The count in the check below does that.
    view->RunScript("document.getElementById('web').click();", "test");
    view->RunScript("location.href = 'zedra://L6';", "test");
    WaitFor([&] { return Offered(L"zedra://L6"); });
    Check(Offered(L"zedra://L6"), "a program link set by a page script reaches the owner");
    // The two recorded openings are the clicked web link and the mail link. A third line would
    // mean that one of the scripts had opened something.
    Check(!opener.WasOpened("https://www.example.org/other") && !Offered(L"https://www.example.org/other") &&
              opener.Opened().size() == 2,
          "a page script cannot open a web site, in the view or in the browser");
    Check(Script(view, "location.href") == wxString(own), "  and the view stays on its own page");
}

// View source shows the page handed over and puts the edited text back into the view.
void CheckViewSource(CHtmlProvider* view)
{
    // ViewSource is called on the concrete window class, so the view's window is cast first; with
    // another kind of window the check is skipped.
    auto* window = dynamic_cast<CHtmlWXWebkit*>(view->GetWindow());
    if (!window)
        return;
    int loaded = 0;
    // This callback stays registered across two loads: the page set here and the reload that OK
    // triggers.
    size_t handle = view->AddPageLoadedCallback([&loaded] { ++loaded; });
    view->SetPage8("<html><head><title>Before</title></head><body>b</body></html>");
    WaitFor([&] { return loaded > 0; });
    window->ViewSource();
    wxDialog* dialog = nullptr;
    wxStyledTextCtrl* text = nullptr;
    // The dialog is searched for on each round of the wait, since it may not be shown yet when
    // ViewSource returns. The steps below need it to be still open at that point.
    WaitFor([&] {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(top, wxDialog); d && d->GetTitle() == "Source" && d->IsShown())
                dialog = d;
        return dialog != nullptr;
    });
    if (dialog)
        for (wxWindow* child : dialog->GetChildren())
            if (auto* t = wxDynamicCast(child, wxStyledTextCtrl))
                text = t;
    Check(text && text->GetText() == "<html><head><title>Before</title></head><body>b</body></html>",
          "View source shows the page's source");
    if (!text)
        return;
    // Set back to 0 before OK is sent, so that the next wait ends with the reload and not with the
    // first load.
    loaded = 0;
    text->SetText("<html><head><title>After</title></head><body>a</body></html>");
    // The event goes straight to the button's handler and, being a command event, can travel up to
    // the dialog from there. No mouse or keyboard focus is involved.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog->FindWindow(wxID_OK));
    dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    WaitFor([&] { return loaded > 0; });
    view->RemovePageLoadedCallback(handle);
    Check(Script(view, "document.title") == "After", "  and OK shows the edited source");
}

// A page file whose folder and name hold a non-ASCII letter, "%", "#" and a blank loads by path.
void CheckLoadPageByPath(CHtmlProvider* view)
{
    char pattern[] = "/tmp/zdpagesXXXXXX";
    const fs::path base = mkdtemp(pattern);
    // Put into a file address unescaped, "#" would begin the fragment and cut the path short, and
    // "%" would be read as the start of an escape. u8path takes the bytes as UTF-8.
    const fs::path folder = base / fs::u8path("caf\xC3\xA9 100% #1");
    fs::create_directories(folder);
    const fs::path file = folder / fs::u8path("p\xC3\xA1gina #2.html");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the view loads it.
    std::ofstream(file) << "<html><head><title>Loaded by path</title></head><body>x</body></html>";
    int loaded = 0;
    const size_t handle = view->AddPageLoadedCallback([&loaded] { ++loaded; });
    view->LoadPage(zFromUTF8(file.string()).c_str());
    WaitFor([&] { return loaded > 0; });
    view->RemovePageLoadedCallback(handle);
    Check(Script(view, "document.title") == "Loaded by path",
          "a page whose path holds a non-ASCII letter, %, # and blanks loads by path");
    // Removed only after the title has been read, since the page is loaded from this folder.
    fs::remove_all(base);
}

// Runs all checks inside OnInit, using wait loops in place of a main loop. The order matters where
// checks share a page or the global selection.
class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        wxInitAllImageHandlers();
        g_sDataPath = ZD_DATA_DIR;
        zLocalisationInit();
        zLocalisationLoadCatalogs(g_LocEngine);
        if (argc > 1)
            g_sShotFolder = argv[1];
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default formatted exporter",
                                                              [] { return new zcExportFormatted; });
        // Has to come before the first CreateHTMLWindow that expects a web view; CheckKindChoice
        // takes the registration away for a moment and renews it.
        zRegisterWebViewKind();
        Check(wxWebView::IsBackendAvailable(wxWebViewBackendDefault), "the web engine is available");

        auto* frame = new wxFrame(nullptr, wxID_ANY, "HTML view", wxPoint(0, 0), wxSize(900, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        frame->Show();
        CheckKindChoice(frame);

        zSelectedBrowserComponent = 2;
        CHtmlProvider* view = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, -1);
        sizer->Add(view->GetWindow(), 1, wxEXPAND);
        frame->Layout();
        frame->Raise();
        // The screenshot copies from the display and the clicks are real mouse events, so the
        // frame has to be laid out, raised and on screen first.
        WaitFor([frame] { return frame->IsShownOnScreen(); });

        std::unique_ptr<zcDocument> doc = LoadSample();
        Check(doc != nullptr, "the sample dictionary loads");
        if (doc)
        {
            // The application gets a plain pointer while the document stays owned here. The
            // pointer is set back to null before the document is freed at the end of OnInit.
            zApp()->AppSetDoc(doc.get());
            CheckEntryPage(frame, view, doc.get());
            CheckPageCalls(view);
            zApp()->AppSetDoc(nullptr);
        }
        // These checks bring their own pages, so they run even when the sample could not be
        // loaded.
        CheckNavigation(view);
        CheckLoadPageByPath(view);
        CheckViewSource(view);

        // The provider goes first, while its window still exists. The window itself is a child of
        // the frame and is destroyed with it.
        DeleteHTMLWindow(&view);
        frame->Destroy();
        wxYield();
        return false;  // done: no main loop
    }
    int OnExit() override { return 0; }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
