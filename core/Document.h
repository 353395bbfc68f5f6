#pragma once
// The document data object: everything a work consists of.
#include <memory>
#include <string>

#include "core/Model.h"

struct DocSettings {
    double defaultFlapWidth = kDefaultFlapWidthMM;
};

class PMdoc {
public:
    DocSettings settings;
    std::unique_ptr<Model3D> model;

    PMdoc() = default;
    PMdoc(const PMdoc&) = delete;
    PMdoc& operator=(const PMdoc&) = delete;
    virtual ~PMdoc() = default;
};
