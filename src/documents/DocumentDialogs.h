#pragma once

// Registers the document query for its navigation items, menu commands and the partner list.
void RegisterDocumentDialogs();
