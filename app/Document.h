#pragma once
// The framework side of the document: the title, the modified flag, the view
// updates and the open-file operation. The document data itself is the
// core's current PMdoc, replaced as a whole when a file is opened.
#include <QString>
#include <functional>
#include <vector>

#include "core/base/UiHooks.h"

class CModelviewerDoc : public UiHooks {
  public:
    CModelviewerDoc();
    ~CModelviewerDoc() override;

    // The document's title; "無題" for a document without a file.
    QString GetTitle() const;
    void SetTitle(const QString& title);
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    // Whether the document data came from a work file: saving then goes to
    // its path, otherwise through Save As.
    bool IsWorkFile() const { return workFile_; }
    void SetWorkFile(bool workFile) { workFile_ = workFile; }

    // File > New: a fresh empty document with the program's paper and line
    // styles; the views are told with hint 1000.
    void NewDocument();

    // Opens a model or work file. The document glue installs the reader
    // dispatch here; until then nothing is opened and false is returned.
    bool OpenFile(const QString& path);
    void SetOpenFileHandler(std::function<bool(const QString&)> handler) {
        openFile_ = std::move(handler);
    }

    // Before the document is given up: when it is modified, asks string 192
    // with Yes, No and Cancel. False keeps the document: Cancel, or Yes with
    // a save that wrote nothing (failed or cancelled).
    bool SaveModified();
    // Saves the document (to its work file, else through Save As); false when
    // nothing was written. The saving commands install it; until then there
    // is no way to save and false is returned.
    bool Save() { return save_ ? save_() : false; }
    void SetSaveHandler(std::function<bool()> handler) { save_ = std::move(handler); }

    // UiHooks: every listener (the views, the frame's update rules) hears the
    // hint.
    void UpdateAllViews(int hint) override;
    void AddViewListener(std::function<void(int)> listener) {
        listeners_.push_back(std::move(listener));
    }
    // Told whenever the title changes.
    void SetTitleListener(std::function<void()> listener) { titleListener_ = std::move(listener); }

  private:
    QString title_;
    bool modified_ = false;
    bool workFile_ = false;
    std::function<bool(const QString&)> openFile_;
    std::function<bool()> save_;
    std::vector<std::function<void(int)>> listeners_;
    std::function<void()> titleListener_;
    UiHooks* previousHooks_ = nullptr;
};
