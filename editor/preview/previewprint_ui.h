#pragma once
// Printing a page of the web view through the toolkit. The page asks to print (window.print());
// the view's native print request is answered here: interactively the toolkit's print dialog
// opens; without user interaction the page goes to the toolkit's "Print to File" printer as a PDF
// file, without any dialog. Views of other kinds cannot print.
#include <functional>
#include <string>

class CHtmlProvider;

/// Connects the web view's native print request of `provider` (once per view). `unattended` is
/// asked at each request; when it answers true the page is written as PDF to `pdfPath()` (an
/// existing file there is kept: the PDF then takes the first free name beside it). False
/// when the view is not a web view.
bool zConnectWebViewPrinting(CHtmlProvider* provider, std::function<bool()> unattended,
                             std::function<std::wstring()> pdfPath);

/// Called once per finished print request: whether it succeeded, and the PDF file when it went to
/// a file ("" for a printer chosen in the dialog).
void zSetWebViewPrintDoneHook(std::function<void(bool ok, const std::wstring& file)> hook);

/// The file unattended printing writes: "preview.pdf" in the user's documents folder.
std::wstring zDefaultUnattendedPrintFile();
