#pragma once
// The editor's current document and the counters that the open and save roads keep.
//
// g_pDoc mirrors the application context's document (zApp()->GetDoc()); only the main frame's
// Create_Doc and Delete_Doc change it. GUI thread only.
class zcDocument;

/// The current document; null when none is open.
extern zcDocument* g_pDoc;
/// Raised for the length of a quiet open; while it is above 0 nothing asks the user.
extern int g_nQuietOpenDepth;
/// Raised around a Save that File > Save starts (the stress tester waits while it is above 0).
extern int g_nCommandDepth;
