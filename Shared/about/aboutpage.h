#pragma once
// The About page: the program's name, version and platform, copyright, the maker's addresses,
// credits, a build line and the acknowledgements of what the program is built with. Every link of
// the page leaves the program through the program link "zedra://openlink:", so the page never
// navigates inside its dialog.
#include <string>

/// What the page shows; texts are plain (escaped by the page builder).
struct zsAboutPageInfo
{
    std::wstring sAppName;
    std::string sVersion;          ///< four dotted numbers
    bool b64Bit = true;
    std::wstring sHeaderImageURL;  ///< file URL of the header image; "" for none (a drawn banner instead)
    bool bEditor = true;           ///< the editor shows the product paragraph
    std::wstring sCopyright;       ///< the localised copyright text; "%s" takes the years
    std::wstring sMakerSiteURL;
    std::wstring sMakerNewsURL;
    std::wstring sDevelopmentLabel;
    std::wstring sAdvisorLabel;
    std::wstring sAcknowledgementsLabel;
    std::string sBuildDate;        ///< as the compiler gives it ("Nov  5 2024")
    std::string sBuildTime;        ///< "21:52:12"
    int nToolkitVersion[3] = {0, 0, 0};
    std::string sToolchain;
};

/// The page as UTF-8, with its links rewritten by zRewriteAboutLinks.
std::string zBuildAboutPage(const zsAboutPageInfo& info);

/// Every anchor written as <a href="http://..."> becomes <a href="zedra://openlink:..."> (the
/// program link opens it with "http://"); <a href="https://..."> keeps its secure scheme behind the
/// program link (<a href="zedra://openlink:https://...">).
std::string zRewriteAboutLinks(const std::string& page);
