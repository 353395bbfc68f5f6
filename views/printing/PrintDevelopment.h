#pragma once
// The development printed on a QPrinter: the device measures taken from the
// printer, the paper questions asked, then page by page through the print
// loop. The print dialog and the preview window drive the same function.
#include <functional>

#include "views/print/DevelopmentPrint.h"

class PMdoc;
class PrintPageList;
class QPrinter;

struct PrintRunResult {
    int pagesPrinted = 0;
    long long rasterPixels = 0;
};

PrintDeviceMetrics MetricsOf(QPrinter& printer);

// Prints the pages of `pages` in the printer's range (all when it has none);
// ask(string number) answers the paper questions (true: Yes).
PrintRunResult PrintDevelopment(QPrinter& printer, PMdoc& doc, const PrintPageList& pages,
                                const PrintOptions& options, const std::function<bool(int)>& ask);
