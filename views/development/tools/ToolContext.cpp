/*
 * Finishes edits in a fixed order and falls back on the platform's messages and hooks where a port
 * is empty.
 */
#include "views/development/tools/ToolContext.h"

#include "core/document/Document.h"
#include "core/base/UiHooks.h"
#include "platform/Messages.h"
#include "platform/Services.h"

SelectionList& ToolContext::selection() const {
    return doc->selection;
}

platform::Messages& ToolContext::Messages() const {
    return messages ? *messages : platform::messages();
}

void ToolContext::Commit(int hint) {
    // Without a document only the undo entry is skipped.
    if (doc) doc->PushUndoDevelopment(0);
    if (setModified) setModified();
    UpdateAll(hint);
}

void ToolContext::UpdateAll(int hint) {
    if (updateAllViews)
        updateAllViews(hint);
    else
        uiHooks().UpdateAllViews(hint);
}
