/*
 * Builds a window around a Scintilla editor set up for HTML with embedded JavaScript and PHP, and
 * delivers its text to callbacks when OK is pressed. The constant tables hold the colours and word
 * lists, which the constructor loads into the editor before the text. The opener fills m_Listeners
 * between construction and the press of OK. OnOK then reads the editor once, calls the listeners
 * in list order and passes the event on, so that wxDialog closes the window.
 */
#include "Shared/sourceview/sourceview_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include "quendle/loc/locengine.h"

namespace {

// One row of the colour table: a style number of the HTML lexer and its text colour, with channels
// from 0 to 255. The row {wxSTC_H_ATTRIBUTE, 127, 179, 255}, for example, makes attribute names
// light blue.
struct SStyleColour
{
    int style;
    unsigned char r, g, b;
};

// Foreground colours of the HTML lexer's styles (embedded JavaScript and PHP included); other
// styles keep the editor's defaults.
const SStyleColour kColours[] = {
    {wxSTC_H_DEFAULT, 0, 0, 0},          {wxSTC_H_TAG, 0, 0, 255},            {wxSTC_H_TAGUNKNOWN, 0, 0, 255},
    {wxSTC_H_ATTRIBUTE, 127, 179, 255},  {wxSTC_H_NUMBER, 0, 179, 179},       {wxSTC_H_DOUBLESTRING, 0, 179, 179},
    {wxSTC_H_SINGLESTRING, 0, 179, 179}, {wxSTC_H_OTHER, 127, 179, 255},      {wxSTC_H_COMMENT, 179, 179, 179},
    {wxSTC_H_ENTITY, 0, 127, 0},         {wxSTC_H_XMLSTART, 0, 0, 255},       {wxSTC_H_XMLEND, 0, 0, 255},
    {wxSTC_H_SCRIPT, 255, 0, 0},         {wxSTC_H_ASP, 255, 0, 0},            {wxSTC_H_ASPAT, 255, 0, 0},
    {wxSTC_H_CDATA, 255, 0, 0},          {wxSTC_H_QUESTION, 0, 0, 255},       {wxSTC_H_SGML_DEFAULT, 179, 0, 0},
    {wxSTC_H_SGML_DOUBLESTRING, 179, 0, 0}, {wxSTC_H_SGML_SIMPLESTRING, 179, 0, 0}, {wxSTC_H_SGML_ERROR, 179, 0, 0},
    {wxSTC_HJ_DEFAULT, 0, 0, 0},         {wxSTC_HJ_COMMENT, 179, 179, 179},   {wxSTC_HJ_COMMENTLINE, 179, 179, 179},
    {wxSTC_HJ_COMMENTDOC, 179, 179, 179}, {wxSTC_HJ_NUMBER, 0, 0, 255},       {wxSTC_HJ_WORD, 0, 0, 0},
    {wxSTC_HJ_KEYWORD, 0, 0, 255},       {wxSTC_HJ_DOUBLESTRING, 127, 0, 127}, {wxSTC_HJ_SINGLESTRING, 127, 0, 127},
    {wxSTC_HJ_REGEX, 179, 0, 0},         {wxSTC_HPHP_DEFAULT, 0, 0, 0},       {wxSTC_HPHP_HSTRING, 127, 0, 127},
    {wxSTC_HPHP_SIMPLESTRING, 127, 0, 127}, {wxSTC_HPHP_WORD, 0, 0, 255},     {wxSTC_HPHP_NUMBER, 0, 0, 255},
    {wxSTC_HPHP_VARIABLE, 0, 127, 0},    {wxSTC_HPHP_COMMENT, 179, 179, 179}, {wxSTC_HPHP_COMMENTLINE, 179, 179, 179},
    {wxSTC_HPHP_HSTRING_VARIABLE, 0, 127, 0}, {wxSTC_HPHP_OPERATOR, 0, 0, 0},
};

// Adjacent literals are joined without a separator, so each line but the last must end in a space:
// without it, "h3" and "h4" would become the single word "h3h4". Tags outside the list get
// wxSTC_H_TAGUNKNOWN, which kColours paints in the same blue as known tags.
const char* const kHtmlElements =
    "a b body br center cite code col colgroup dd dfn div dl dt em font form frame frameset h1 h2 h3 "
    "h4 h5 h6 head hr html i iframe img input kbd li link map meta noframes noscript object ol "
    "optgroup option p param pre q s samp script select small span strong style sub sup table tbody "
    "td textarea tfoot th thead title tr tt u ul";
// Words listed here take the blue of wxSTC_HJ_KEYWORD, while other script identifiers stay in the
// black of wxSTC_HJ_WORD.
const char* const kJavaScriptWords =
    "abstract boolean break byte case catch char class const continue debugger default delete do "
    "double else enum export extends false final finally float for function goto if implements "
    "import in instanceof int interface long native new null package private protected public return "
    "short static super switch synchronized this throw throws transient true try typeof var void "
    "volatile while with alert Array Date decodeURI decodeURIComponent encodeURI encodeURIComponent "
    "escape eval Infinity isFinite isFinite NaN Number Object parseFloat parseInt String undefined "
    "unescape document.anchors document.forms document.images document.links document.cookie "
    "document.close document.domain document.getElementById document.getElementsByName "
    "document.getElementsByTagName document.open document.write document.writeIn "
    "document.lastModified document.referrer document.title document.URL";
// Reserved words and library functions form one set and so share the blue of wxSTC_HPHP_WORD; a
// name that is not listed is drawn in the black of wxSTC_HPHP_DEFAULT.
const char* const kPhpWords =
    "addcslashes addslashes and array array_chunk array_combine array_count_values array_diff "
    "array_fill array_flip array_intersect array_keys array_key_exists array_map array_merge "
    "array_pad array_pop array_push array_shift array_slice array_splice array_sum array_values "
    "array_walk array_walk_recursive as base64_decode base64_encode break case chdir checkdate chgrp "
    "chmod chop chown chr chroot class closedir closelog compact const constant continue "
    "connection_aborted connection_status connection_timeout copy count count_chars current date "
    "date_create date_format debug_zval_dump declare default define defined delete die dir dirname "
    "display_startup_errors display_errors do docref_ext docref_root each doubleval echo else elseif "
    "empty end enddeclare endfor endforeach endif endswitch endwhile error_append_string error_log "
    "error_prepend_string error_reporting eval exception exit explode extends extract ezmlm_hash "
    "false fclose feof fflush file file_exists file_get_contents file_put_contents fileatime "
    "filectime filegroup fileinode filemtime fileowner fileperms filesize filetype fopen for foreach "
    "floatval fpassthru fputs fread fscanf fseek fstat ftell ftruncate fwrite function get_browser "
    "getcwd getdate gettype get_defined_vars get_headers get_meta_tags get_resource_type glob global "
    "idate header highlight_file highlight_string html_errors htmlentities htmlspecialchars "
    "htmlspecialchars_ decode http_build_query if import implode request_variables "
    "ignore_repeated_errors ignore_repeated_source implode intval in_array include include_once "
    "isset is_array is_binary is_bool is_buffer is_callable is_double is_dir is_executable is_float "
    "is_file is_int is_integer is_link is_long is_null is_numeric is_object is_readable is_real "
    "is_resource is_scalar is_string is_unicodeis_uploaded_file is_writable is_writeable join key "
    "link linkinfo list localtime log_errors log_errors_max_len lstat mail mkdir mktime "
    "move_uploaded_file new NULL opendir openlog or ord pack parse_ini_file parse_url pathinfo "
    "pclose popen php_check_syntax php_strip_whitespace pos preg_grep preg_last_error preg_match_all "
    "preg_match preg_quote preg_replace_ callback preg_replace preg_split prev print printf print_r "
    "private public range rawurldecode rawurlencode readdir report_memleaks readfile readlink "
    "realpath rename rewind require require_once reset return rewinddir rmdir rtrim scandir "
    "serialize setcookie setrawcookie settype show_source sizeof sleep split stat static strchr "
    "str_ireplace str_replace strcmp strcoll stripcslashes stripslashes stristr strlen strpos strstr "
    "strtok strtotime strval substr substr_compare substr_count substr_replace switch symlink syslog "
    "tempnam time tmpfile touch track_errors trim true umask uniqid unlink unpack unserialize unset "
    "use urldecode urlencode usleep var var_dump var_export vfprintf vprintf vsprintf while xor";

}  // namespace

// Only OK has a handler of its own. Cancel falls through to wxDialog, so closing that way never
// reaches the listeners.
wxBEGIN_EVENT_TABLE(CDlgViewSource, wxDialog)
    EVT_BUTTON(wxID_OK, CDlgViewSource::OnOK)
wxEND_EVENT_TABLE()

CDlgViewSource::CDlgViewSource(wxWindow* parent, const wxString& text)
    : wxDialog(parent, wxID_ANY, "Source", wxDefaultPosition, wxSize(640, 640), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pEditor = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // The lexer is chosen first because Scintilla hands word lists to the lexer in force, and the
    // style numbers in kColours are those of this one.
    m_pEditor->SetLexer(wxSTC_LEX_HTML);
    for (const auto& c : kColours)
        m_pEditor->StyleSetForeground(c.style, wxColour(c.r, c.g, c.b));
    // The set numbers are fixed by Scintilla's HTML lexer: 0 is for HTML, 1 for JavaScript and 4
    // for PHP. Sets 2 and 3 belong to VBScript and Python and stay empty.
    m_pEditor->SetKeyWords(0, kHtmlElements);
    m_pEditor->SetKeyWords(1, kJavaScriptWords);
    m_pEditor->SetKeyWords(4, kPhpWords);
    m_pEditor->SetText(text);
    sizer->Add(m_pEditor, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_OK")), 1);
    buttons->Add(new wxButton(this, wxID_CANCEL, g_LocEngine.FindTranslation("DIALOG_CANCEL")), 1);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(sizer);
    Centre(wxBOTH);
}

// The editor and the buttons are child windows, which wxWidgets destroys with their parent, so
// m_pEditor needs no delete.
CDlgViewSource::~CDlgViewSource() = default;

void CDlgViewSource::OnOK(wxCommandEvent& event)
{
    // The text is converted once, so every listener receives the same UTF-8 string even if one of
    // them changes the editor.
    const std::string text = m_pEditor->GetText().utf8_string();
    // The loop runs over a copy, so a listener may add or remove entries of m_Listeners without
    // upsetting the iteration, and the copied shared_ptrs keep each callable alive until the loop
    // ends.
    const auto listeners = m_Listeners;
    for (const auto& listener : listeners)
        if (listener && *listener)
            (*listener)(text);
    // Without Skip the event would end here, and wxDialog's own handling of wxID_OK, which
    // dismisses the dialog, would not run.
    event.Skip();
}
