// The Tools command "Auto-link sound/image/video files": the confirmation, the masks and name
// pattern asked in a dialog, the run over the selected section and the reports handed to the
// desktop. GUI thread.
#pragma once

/// The menu command: links the media files of the current document's media folder to the
/// entries of the selected section, writes a report per media kind and opens it.
void MapMediaFiles();
