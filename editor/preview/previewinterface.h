#pragma once
// The section window's preview command interface: the named interface that the preview toolbar's
// buttons, menus and scripts call by method name ("print", "ShowDocumentInfo", ...). It forwards
// every call to its owner's handler.
#include <functional>
#include <string>
#include <vector>

#include "quendle/runtime/interface.h"

class zcInterfaceSectionPreview : public zcInterface
{
public:
    /// The owner's handler: (method, arguments as UTF-8) -> whether the method is one it has.
    using zfnHandler = std::function<bool(const std::string& method, const std::vector<std::string>& args)>;
    explicit zcInterfaceSectionPreview(zfnHandler handler) : m_fnHandler(std::move(handler)) {}
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;

private:
    zfnHandler m_fnHandler;
};
