#pragma once
// One text of a corpus: a source file and what is needed to read it. Created and owned by
// CCorpus; its fields are read and changed with the corpus mutex held.
#include <string>
#include <vector>

#include "quendle/runtime/handles.h"

/// MIME type of encrypted corpus texts (".zecrypt").
inline constexpr const wchar_t* zMIME_ENCRYPTED_TEXT = L"application/x-zdcorpus-encrypted";

/// True for the MIME types whose files are read through a plain-text copy (made by the conversion
/// queue, or never, when no converter exists for the type).
bool zMIMETypeNeedsConversion(const std::wstring& mimeType);

/// The absolute, normalised form of a stored path: a relative one is taken from the program folder.
std::wstring zGetFullPathFromAppPath(const std::wstring& path);

/// A corpus text.
class CText
{
public:
    CText() = default;
    /// Reports its end, so that a script's value of the text dies with it.
    virtual ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    /// The path as stored (relative to the program folder when the file lies inside it).
    const std::wstring& GetFilename() const { return m_sFilename; }
    const std::wstring& GetName() const { return m_sName; }
    bool IsRTL() const { return m_bRTL; }
    bool GetRTL() const { return m_bRTL; }
    const std::wstring& GetLanguage() const { return m_sLanguage; }
    const std::wstring& GetEncoding() const { return m_sEncoding; }
    const std::wstring& GetDate() const { return m_sDate; }
    const std::wstring& GetDateAdded() const { return m_sDateAdded; }
    const std::wstring& GetSourceURL() const { return m_sSourceURL; }
    const std::wstring& GetConvertedFilename() const { return m_sConvertedFilename; }
    zHANDLE GetHandle() const { return m_hHandle; }

    /// Setters store the value only; whoever changes a text raises the corpus's text-changed signal.
    void SetLanguage(const std::wstring& language) { m_sLanguage = language; }
    void SetEncoding(const std::wstring& encoding) { m_sEncoding = encoding; }
    void SetRTL(bool rtl) { m_bRTL = rtl; }
    void SetConvertedFilename(const std::wstring& path) { m_sConvertedFilename = path; }

    /// The plain password of an encrypted text, kept in memory for the session only; SetPassword
    /// also remembers it in the user's secret store under the file's salt (see textpasswords.h).
    void SetPassword(const std::wstring& password);
    /// The password in memory, else the one this computer remembers for the file; "" when unknown.
    std::wstring GetPassword() const;

    /// zGetMIMEType of the stored path, asked every time.
    std::wstring GetMIMEType() const;
    bool NeedsConversion() const { return zMIMETypeNeedsConversion(GetMIMEType()); }
    bool IsEncrypted() const { return GetMIMEType() == zMIME_ENCRYPTED_TEXT; }

    /// The file to read with its encoding name: the stored path and the text's encoding, or for a
    /// text that needs conversion its existing converted copy and "utf-8"; both empty otherwise.
    void GetReadableFile(std::wstring& path, std::wstring& encodingName) const;
    /// The path part of GetReadableFile.
    std::wstring GetPlainTextFile() const;

    /// Strings of later versions found after the text in a corpus block, written back unchanged.
    std::vector<std::wstring> m_asFuture;

private:
    friend class CCorpus;
    friend class zcCorpusTextReader;

    bool m_bRTL = false;
    std::wstring m_sPassword;
    std::wstring m_sFilename;
    std::wstring m_sName;
    std::wstring m_sLanguage;
    std::wstring m_sEncoding;
    std::wstring m_sConvertedFilename;
    std::wstring m_sDate;
    std::wstring m_sDateAdded;
    std::wstring m_sSourceURL;
    zHANDLE m_hHandle = 0;
};
