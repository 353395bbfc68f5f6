/*
 * Builds a small document in memory, makes it the current one and constructs the three list
 * dialogs over it. FillSample sets up the model, the development, the selection and the materials.
 * MakeListSamples installs the document before it constructs the dialogs, because they fill
 * themselves from the current document.
 */
#include "app/lists/ListSamples.h"

#include <memory>

#include "app/Document.h"
#include "app/lists/MaterialListDialog.h"
#include "app/lists/ObjectListDialog.h"
#include "app/lists/PartsListDialog.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "core/model/Material.h"
#include "core/model/Model.h"

namespace {

void FillSample(PMdoc& d) {
    Model3D& m = d.NewModel();
    for (const char* name : {"胴体", "脚", "頭", "目"}) m.AddObject()->name = name;
    m.objects[3]->visible = 0;  // hidden before unfolding: not listed
    m.objects[1]->shown = 0;
    auto fig = std::make_unique<DevFigure>(&d);
    for (const char* name : {"胴体", "脚#", "脚#", "脚#", "頭"}) {
        fig->parts.push_back(std::make_unique<TKpart>(fig.get(), m.objects[0].get()));
        fig->parts.back()->name = name;
    }
    d.SetDevelopment(std::move(fig));
    // Goes through the document, since `fig` was moved from above and is empty by now.
    for (auto& p : d.development->parts) AddToSelection(d.selection, p.get(), false);
    for (const char* name : {"", "", "木目", ""}) {
        m.materials.push_back(std::make_unique<Material>());
        m.materials.back()->name = name;
    }
    m.materials[1]->SetColor(0.9f, 0.6f, 0.2f);
    // A small picture for the preview: a diagonal gradient.
    auto* img = new TextureImage;
    if (img->Allocate(64, 64)) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Rows are packed at three bytes a pixel: x = 63, y = 1 lies at (64 + 63) * 3 =
                // 381. The factor 4 keeps the gradient within a byte, as 63 * 4 = 252.
                uint8_t* px = img->pixels + (y * 64 + x) * 3;
                px[0] = static_cast<uint8_t>(x * 4);
                px[1] = static_cast<uint8_t>(y * 4);
                px[2] = 160;
            }
        m.materials[0]->SetTextureImage(img);
    } else {
        delete img;
    }
}

}  // namespace

std::vector<QDialog*> MakeListSamples(QWidget* parent) {
    // Lives for the run: the dialogs refer to it.
    static CModelviewerDoc doc;
    auto sample = std::make_unique<PMdoc>();
    FillSample(*sample);
    SetCurrentDocument(std::move(sample));
    auto* objects = new CObjectListDialog(doc, parent);
    auto* parts = new CPartsListDialog(doc, parent);
    parts->RebuildList();
    auto* materials = new CMaterialListDialog(doc, parent);
    // Row 0 is the material that was given the picture, so the preview has a texture to show.
    materials->SelectFirstMaterial();
    return {objects, parts, materials};
}
