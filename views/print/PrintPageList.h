#pragma once
// The pages that printing, the preview, page numbers and the per-page exports
// walk: every page of the document's grid in reading order, or only those on
// which something of the development lies. Pages are numbered from 1.
#include <utility>
#include <vector>

class PMdoc;

struct PrintPage {
    int column = 0;
    int row = 0;
};

class PrintPageList {
  public:
    // Rebuilds the list from the document; with skipBlank only the pages with
    // content are kept.
    void Build(const PMdoc& doc, bool skipBlank);
    int Count() const { return static_cast<int>(pages_.size()); }
    // Page n counted from 1; any number out of range gives the first page,
    // and an empty list gives (0, 0).
    PrintPage Get(int n) const;
    const std::vector<PrintPage>& Pages() const { return pages_; }
    // The choice of the last Build (skipping, before any).
    bool SkipsBlank() const { return skipBlank_; }

  private:
    std::vector<PrintPage> pages_;
    bool skipBlank_ = true;
};

// Whether something of the development lies on page (column, row): a corner,
// a face or flap side crossing the border, a page inside a face or flap, or a
// text or image whose box touches the page.
bool PageHasContent(const PMdoc& doc, int column, int row);

// The program's one list, shared by all its users on the interface thread.
PrintPageList& ThePrintPageList();

// The numbers pages (column, row) get on paper, in their footers and in the
// per-page file names: the place in a list built with the shared list's
// choice of blank pages, counted from 1; 0 for a page that is not printed.
std::vector<int> PrintedPageNumbers(const PMdoc& doc,
                                    const std::vector<std::pair<int, int>>& pages);
