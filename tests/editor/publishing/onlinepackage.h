#pragma once
// Test documents for the publishing package: dictionaries written as native XML (the sample's
// structure and styles, entries of the test's choosing) and read in.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineupload.h"
#include "quendle/model/document.h"

struct zsTestEntry
{
    std::string lemma;          ///< UTF-8, as stored (codes like "%b" included)
    int hom = 0;
    std::string te = "text";
    std::vector<int> refs;      ///< indexes of the entries (over all sections) it refers to
    bool incomplete = false;
    std::vector<std::string> examples;  ///< Example elements' Sentence values (element 9, attribute 1)
    std::string definition;      ///< a Definition element's text (element 10), none when empty
    std::string definitionText;  ///< its Text attribute (element 10, attribute 1)
};

/// A document of the given sections (each a list of entries), read from native XML.
std::unique_ptr<zcDocument> zMakeTestDictionary(const std::vector<std::vector<zsTestEntry>>& sections);

/// The UI of a test run: scripted answers, every question recorded.
struct zsScriptedUI : zcOnlineExportUI
{
    bool interactive = true;
    std::vector<bool> answers;   ///< one per Confirm, then Yes
    bool giveAPassword = true;
    std::wstring password = L"s3cret";
    std::vector<std::wstring> questions, messages;
    int passwordPrompts = 0;
    bool IsInteractive() const override { return interactive; }
    bool Confirm(const std::wstring& text) override
    {
        questions.push_back(text);
        return questions.size() <= answers.size() ? answers[questions.size() - 1] : true;
    }
    bool AskPassword(std::wstring& p) override
    {
        ++passwordPrompts;
        if (giveAPassword)
            p = password;
        return giveAPassword;
    }
    void ShowMessage(const std::wstring& text) override { messages.push_back(text); }
    /// Started uploads are counted; run to their end only when runUploads is set.
    bool runUploads = false;
    int uploads = 0;
    std::wstring uploadDescription;
    void Upload(std::unique_ptr<zcOnlineUpload> upload) override
    {
        ++uploads;
        uploadDescription = upload->Description();
        if (runUploads)
            zcOnlineExportUI::Upload(std::move(upload));
    }
};

/// A folder of its own for one test, removed at the end.
struct zsTestFolder
{
    std::filesystem::path dir;
    zsTestFolder();
    ~zsTestFolder();
    std::wstring W() const;
    /// The names of the files in it, sorted.
    std::vector<std::string> Names() const;
    std::string Read(const std::string& name) const;
};
