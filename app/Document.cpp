/*
 * Keeps the title, the modified and work-file flags and the listeners around the core's current
 * PMdoc, and receives the core's view updates by installing itself as the UI hooks.
 */
#include "app/Document.h"

#include <memory>

#include "app/AppStrings.h"
#include "app/ShellServices.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"

CModelviewerDoc::CModelviewerDoc() {
    previousHooks_ = SetUiHooks(this);
    if (!CurrentDocument()) SetCurrentDocument(std::make_unique<PMdoc>());
}

CModelviewerDoc::~CModelviewerDoc() {
    // Puts back the hooks found at construction, so objects of this class must be destroyed in
    // reverse order of creation.
    SetUiHooks(previousHooks_);
}

QString CModelviewerDoc::GetTitle() const {
    return title_.isEmpty() ? QStringLiteral("無題") : title_;
}

void CModelviewerDoc::SetTitle(const QString& title) {
    title_ = title;
    if (titleListener_) titleListener_();
}

void CModelviewerDoc::NewDocument() {
    if (!SaveModified()) return;
    auto doc = std::make_unique<PMdoc>();
    settings::ApplyOptionsToDocument(*doc);
    SetCurrentDocument(std::move(doc));
    // The flags and title are reset before the views are told, so listeners see the state of the
    // new document.
    modified_ = false;
    workFile_ = false;
    SetTitle(QString());
    UpdateAllViews(kHintFileLoaded);
}

bool CModelviewerDoc::OpenFile(const QString& path) {
    return openFile_ ? openFile_(path) : false;
}

bool CModelviewerDoc::SaveModified() {
    if (!modified_) return true;
    const shell::Answer a = shell::services().messages->Show(
        shell::Format(192, {GetTitle()}), shell::Buttons::YesNoCancel, shell::Icon::Information);
    if (a == shell::Answer::Cancel) return false;
    if (a == shell::Answer::Yes) return Save();
    // The answer No lets the caller go on but leaves the modified flag set.
    return true;
}

void CModelviewerDoc::UpdateAllViews(int hint) {
    for (auto& l : listeners_) l(hint);
}
