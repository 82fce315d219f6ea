#pragma once

// Registers the document query (its navigation items, menu commands and the partner list) and
// the trade query for their navigation items and menu commands.
void RegisterDocumentDialogs();
