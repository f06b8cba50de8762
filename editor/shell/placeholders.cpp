#include "editor/shell/placeholders.h"

#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

void NotAvailable(const char* service, const std::wstring& detail = {})
{
    if (detail.empty())
        moLog("%s: not available in this build", service);
    else
        moLog(L"%s: not available in this build (%ls)", zFromUTF8(service).c_str(), detail.c_str());
}

}  // namespace

void zInitPDFConverter(const std::wstring& converterPath)
{
    NotAvailable("PDF converter", converterPath);
}

void zConvertersInit()
{
    NotAvailable("Text converters");
}

void zConvertersDone() {}

void zServerUpdateTest() {}
