/*
 * Produces the scripts a web view injects into its pages and reads the messages those scripts post
 * back. One handler receives three shapes: a host call as JSON, a plain "userlink" text with the
 * view's secret, and a JSON object whose single member is "programlink"; each parser turns down
 * the other two. A host call read by zParsePageCall is answered by running zMakePageAnswerScript
 * with the same request number. The secret given to zUserLinkReportScript must also be given to
 * zParseUserLinkReport.
 */
#include "Shared/htmlview/scripthost.h"

#include "Shared/htmlview/navigation.h"
#include "Shared/htmlview/pagehelpers.h"

#include "quendle/text/utf.h"

#include <rapidjson/document.h>

#include <random>

const char* const zPAGE_HOST_HANDLER = "zdPageHost";

// The proxy makes a function for whatever method name the page uses, so new callbacks need no
// change here. Host.Foo(5, null) as the first call posts name "Foo", args "5" and "", request 1,
// and keeps its resolver in pending. "then" must stay undefined, or awaiting the host object would
// treat it as a promise. __answer removes the entry before resolving, so a second answer to one
// request does nothing. The first test also makes a repeated injection harmless.
std::string zPageHostUserScript()
{
    return std::string(R"((function(){
if (window.wxWebKitHost || !/^(file|about):$/.test(location.protocol)) return;
var pending = {}, next = 1;
var host = {
  __answer: function(n, value) { var done = pending[n]; if (done) { delete pending[n]; done(value); } }
};
window.wxWebKitHost = new Proxy(host, { get: function(target, name) {
  if (name in target) return target[name];
  if (typeof name !== 'string' || name === 'then') return undefined;
  return function() {
    var args = [];
    for (var i = 0; i < arguments.length; i++)
      args.push(arguments[i] === undefined || arguments[i] === null ? '' : String(arguments[i]));
    var n = next++;
    return new Promise(function(resolve) {
      pending[n] = resolve;
      window.webkit.messageHandlers.)") +
           zPAGE_HOST_HANDLER + R"(.postMessage(JSON.stringify({name: name, args: args, request: n}));
    });
  };
}});
})();)";
}

bool zParsePageCall(const std::string& message, zsPageCall& call)
{
    rapidjson::Document doc;
    doc.Parse(message.c_str(), message.size());
    if (doc.HasParseError() || !doc.IsObject())
        return false;
    const auto name = doc.FindMember("name");
    const auto args = doc.FindMember("args");
    const auto request = doc.FindMember("request");
    if (name == doc.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
        return false;
    if (args == doc.MemberEnd() || !args->value.IsArray())
        return false;
    // The script numbers its requests from 1, so zero and negative numbers cannot come from it.
    if (request == doc.MemberEnd() || !request->value.IsInt64() || request->value.GetInt64() <= 0)
        return false;
    // From here on call is being filled: an argument that is not a string still returns false and
    // leaves it half written. Passing the length keeps text that follows an embedded null
    // character.
    call.sName = zFromUTF8(std::string(name->value.GetString(), name->value.GetStringLength()));
    call.aArgs.clear();
    for (const auto& arg : args->value.GetArray())
    {
        if (!arg.IsString())
            return false;
        call.aArgs.push_back(zFromUTF8(std::string(arg.GetString(), arg.GetStringLength())));
    }
    call.nRequest = long(request->value.GetInt64());
    return true;
}

std::string zMakePageSecret()
{
    std::random_device random;
    static const char* const hex = "0123456789abcdef";
    std::string secret;
    // Each draw gives four bits, one digit. zParseUserLinkReport refuses secrets shorter than
    // these 32 digits, so change both together.
    for (int i = 0; i < 32; ++i)
        secret += hex[random() & 15];
    return secret;
}

// The secret goes between single quotes unescaped, so it must hold no quote or backslash; the
// digits of zMakePageSecret meet that. The listener sits on the document in the capture phase and
// so runs before handlers on the clicked element. closest finds the link when the click lands on
// something inside it, and the href getter reports the resolved address, not the attribute's text.
std::string zUserLinkReportScript(const std::string& secret)
{
    // Everything the listener uses is taken now, before any page script runs; the report is put
    // together from plain strings, so no page function ever sees the secret.
    return std::string("(function(){var h=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.") +
           zPAGE_HOST_HANDLER +
           ";if(!h)return;var send=h.postMessage.bind(h),apply=Reflect.apply,closest=Element.prototype.closest,"
           "targetOf=Object.getOwnPropertyDescriptor(Event.prototype,'target').get,"
           "hrefOf=Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype,'href').get,secret='" +
           secret +
           "';apply(EventTarget.prototype.addEventListener,document,['click',function(e){"
           "if(!e.isTrusted)return;var a,href;"
           "try{a=apply(closest,apply(targetOf,e,[]),['a[href]']);if(!a)return;href=apply(hrefOf,a,[]);}catch(x){return;}"
           "send('userlink '+secret+' '+href);},true]);})();";
}

std::wstring zParseUserLinkReport(const std::string& message, const std::string& secret)
{
    const std::string head = "userlink " + secret + " ";
    // The length test keeps an unset secret from matching. The blank that ends head separates the
    // secret from the address, so what follows it is returned whole.
    if (secret.size() < 32 || message.compare(0, head.size(), head) != 0)
        return std::wstring();
    return zFromUTF8(message.substr(head.size()));
}

std::string zNewWindowGuardScript()
{
    // The original assign is captured before the page can change anything. An undefined, null or
    // empty address loads nothing, and the caller gets null in every case. Because the property is
    // fixed, a second injection into the same window throws in defineProperty, which the catch
    // absorbs.
    return "(function(){var loc=window.location,go=loc.assign,apply=Reflect.apply;"
           "var open=function(url){if(url!==undefined&&url!==null){var u=''+url;"
           "if(u!=='')try{apply(go,loc,[u]);}catch(e){}}return null;};"
           "try{Object.defineProperty(window,'open',{value:open,writable:false,configurable:false});}catch(e){}})();";
}

std::string zProgramLinkScript()
{
    // Listens last (the window, bubbling) so that a page handler that cancels a click keeps it
    // cancelled. The scheme test drops blanks and controls as the C++ side's scheme reading does.
    return std::string("window.addEventListener('click', function(e) {"
                       " if (e.defaultPrevented || !e.target || !e.target.closest) return;"
                       " var a = e.target.closest('a[href]'); if (!a || a.isContentEditable) return;"
                       " var href = a.getAttribute('href');"
                       " if (!/^zedra:/i.test(href.replace(/[\\x00-\\x20]+/g, ''))) return;"
                       " e.preventDefault(); window.webkit.messageHandlers.") +
           zPAGE_HOST_HANDLER + ".postMessage(JSON.stringify({programlink: href})); }, false);";
}

std::wstring zParseProgramLinkReport(const std::string& message)
{
    rapidjson::Document doc;
    doc.Parse(message.c_str(), message.size());
    // Exactly one member is required, which is how a report is told from a host call with its
    // three.
    if (doc.HasParseError() || !doc.IsObject() || doc.MemberCount() != 1)
        return std::wstring();
    const auto member = doc.FindMember("programlink");
    if (member == doc.MemberEnd() || !member->value.IsString())
        return std::wstring();
    const std::wstring text = zFromUTF8(std::string(member->value.GetString(), member->value.GetStringLength()));
    // The range from first up to, not including, end shrinks from both sides; text of blanks only
    // leaves it empty. "  zedra:a\tb c " becomes "zedra:ab c": the tab goes, the inner blank
    // stays.
    size_t first = 0, end = text.size();
    while (first < end && text[first] <= 0x20)
        ++first;
    while (end > first && text[end - 1] <= 0x20)
        --end;
    std::wstring link;
    for (size_t i = first; i < end; ++i)
        if (text[i] != L'\t' && text[i] != L'\n' && text[i] != L'\r')
            link += text[i];
    // The scheme is tested again here, since the message alone does not prove that the script's
    // own test ran.
    return zIsProgramLink(link) ? link : std::wstring();
}

std::string zMakePageAnswerScript(long request, const std::wstring& answer)
{
    // The host test covers a page that has none, such as a remote one. A number no longer pending
    // is ignored by __answer.
    return "if(window.wxWebKitHost)window.wxWebKitHost.__answer(" + std::to_string(request) + "," +
           zJSONString(answer) + ");";
}
