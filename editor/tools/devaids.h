#pragma once
// Small developer aids of the Tools menu, window-free: a GUID in the two notations a developer
// pastes into source code, and the file a screenshot is saved to.
#include <ctime>
#include <string>
#include <string_view>

struct zGUID;

/// The initializer notation of a registry-form GUID ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"):
/// "{ 0xXXXXXXXX, 0xXXXX, 0xXXXX, { 0xXX, ... eight bytes } }"; empty when the text is not in
/// that form.
std::wstring zGUIDInitializerForm(const std::wstring& registryForm);

/// "<initializer> | <registry>" of the GUID.
std::wstring zGUIDClipboardText(const zGUID& guid);

/// "<app>_screenshot_YYYY-MM-DD HHhMM-SS.png" of the local time `when`.
std::wstring zScreenshotFileName(const std::wstring& appName, const std::tm& when);

/// `folder`/`name`, or, when that file exists, the first free "<stem> (2).png", "(3)" and so on,
/// so that a second screenshot in the same second keeps the first.
std::wstring zFreeScreenshotPath(const std::wstring& folder, const std::wstring& name);

/// Writes the PNG bytes of a screenshot atomically to zFreeScreenshotPath(`folder`, `name`) and
/// returns that path; "" when nothing was saved (no bytes, a folder that cannot be written), in
/// which case no file is left behind.
std::wstring zSaveScreenshot(const std::wstring& folder, const std::wstring& name, std::string_view png);
