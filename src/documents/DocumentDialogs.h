#pragma once

// Registers the document and trade queries for their navigation items and menu commands.
void RegisterDocumentDialogs();
